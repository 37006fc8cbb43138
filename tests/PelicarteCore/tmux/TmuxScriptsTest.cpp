#include "PelicarteCore/tmux/TmuxScripts.h"

#include <QProcess>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs a program with the script on its standard input; the exit code and what it printed.
std::pair<int, QString> check(const QString& program, const QStringList& arguments,
                              std::string_view script) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {-1, program + QStringLiteral(" did not start")};
    }
    process.write(script.data(), static_cast<qint64>(script.size()));
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

// Every script the tmux layer sends parses as POSIX sh and passes shellcheck. The scripts are
// pieces composed before sending, so a variable set in one and read in the next is expected.
TEST(TmuxScripts, EveryScriptParsesAndPassesShellcheck) {
    ASSERT_GE(std::size(pelicarte::tmuxscripts::allFiles), 7u);
    for (const auto& file : pelicarte::tmuxscripts::allFiles) {
        SCOPED_TRACE(std::string(file.name));
        ASSERT_FALSE(file.bytes.empty());
        const auto [parseCode, parseOutput] = check("sh", {"-n"}, file.bytes);
        EXPECT_EQ(parseCode, 0) << parseOutput.toStdString();
        const auto [lintCode, lintOutput] = check(
            "shellcheck", {"-s", "sh", "-S", "warning", "-e", "SC2034,SC2154", "-"}, file.bytes);
        EXPECT_EQ(lintCode, 0) << lintOutput.toStdString();
    }
}

namespace {

// Of an output "rows from /proc--rows from ps--rows from /proc again", the rows of the processes
// that /proc showed the same before and after ps read and that ps listed too, as /proc gave them
// and as ps did: processes come, go, start other programs and lose their parents while ps reads.
std::pair<QStringList, QStringList> stableRows(const QString& output) {
    const QStringList parts = output.split(QStringLiteral("--\n"));
    if (parts.size() != 3)
        return {{output}, {}};
    const QStringList fromPs = parts[1].split('\n', Qt::SkipEmptyParts);
    const QStringList procAfter = parts[2].split('\n', Qt::SkipEmptyParts);
    QStringList fromProc;
    for (const QString& row : parts[0].split('\n', Qt::SkipEmptyParts))
        if (procAfter.contains(row))
            fromProc << row;
    const auto pidOf = [](const QString& row) { return row.section(' ', 0, 0); };
    QSet<QString> procPids, psPids;
    for (const QString& row : fromProc)
        procPids << pidOf(row);
    for (const QString& row : fromPs)
        psPids << pidOf(row);
    QStringList common, commonInPs;
    for (const QString& row : fromProc)
        if (psPids.contains(pidOf(row)))
            common << row;
    for (const QString& row : fromPs)
        if (procPids.contains(pidOf(row)))
            commonInPs << row;
    return {common, commonInPs};
}

// Rows as one text, which a failed comparison shows line by line.
std::string lines(const QStringList& rows) {
    return rows.join('\n').toStdString();
}

} // namespace

// The process table that the discovery scripts read from /proc holds what ps lists, in the same
// pid order (the walks visit children in that order), with each process's parent and name. The
// table is read whole, as the scripts read it, but only the rows of the processes the test starts
// (its shell, a parent and its two children) are compared: the machine's others come, go and
// rename themselves while ps reads.
TEST(TmuxScripts, TheProcessTableFromProcListsWhatPsDoesInItsOrder) {
    const std::string script = std::string(pelicarte::tmuxscripts::procTable) + R"X(
sh -c 'sleep 20 & sleep 20 & wait' &
tree=$!
tries=0
until [ "$(ps -o pid= --ppid "$tree" | wc -l)" -eq 2 ]; do
  tries=$((tries + 1))
  [ "$tries" -le 600 ] || { echo "the fixture processes did not start"; kill "$tree"; exit 1; }
  sleep 0.05
done
children=$(ps -o pid= --ppid "$tree" | tr -d ' ' | tr '\n' ' ')
export OURS=" $$ $tree $children"
fromproc() {
  set -- /proc/[0-9]*
  PL_STATS="$*" awk "$PL_PROC_AWK"'
    function row(p, pp, name) {
      split(name, w, " ")
      if (index(ENVIRON["OURS"], " " p " ")) print p, pp, w[1]
    }
    BEGIN { proctable(ENVIRON["PL_STATS"]) }'
}
fromproc
echo --
ps -o pid=,ppid=,comm= -p "$(echo $OURS | tr ' ' ,)" | awk '{ print $1, $2, $3 }'
echo --
fromproc
kill $children "$tree"
)X";
    const auto [code, output] = check("sh", {}, script);
    ASSERT_EQ(code, 0) << output.toStdString();
    const auto [fromProc, fromPs] = stableRows(output);
    EXPECT_EQ(fromProc.size(), 4) << output.toStdString();
    EXPECT_EQ(lines(fromProc), lines(fromPs));
}

// The command lines read from /proc are what ps -o args= prints, in the C locale and in a UTF-8
// one: blanks for NULs and line feeds, no empty arguments at the end, control characters and
// bytes that are not UTF-8 as ps shows them, brackets for processes without arguments and
// <defunct> for zombies. Only the processes the test starts are compared (one with such
// arguments, its child, and a zombie under a parent that execs), once each is in the state it
// stays in: the machine's other processes retitle themselves while ps reads.
TEST(TmuxScripts, CommandLinesFromProcAreWhatPsPrints) {
    const std::string script = std::string(pelicarte::tmuxscripts::procTable) + R"X(
sh -c 'sleep 20; :' pl-fixture "$(printf 'tab\tx')" "$(printf 'nl\nx')" "" "$(printf 'caf\303\251 \342\200\213')" "$(printf 'esc\033[0m del\177')" "$(printf 'c1\302\205')" "$(printf 'bad\377')" "" "" &
fixture=$!
sh -c 'true & exec sleep 20' &
zombies=$!
settled() {
  [ -n "$(ps -o pid= --ppid "$fixture")" ] || return 1
  case $(ps -o stat= --ppid "$zombies") in Z*) ;; *) return 1 ;; esac
  [ "$(tr '\000' ' ' < "/proc/$zombies/cmdline")" = "sleep 20 " ]
}
tries=0
until settled; do
  tries=$((tries + 1))
  [ "$tries" -le 600 ] || { echo "the fixture processes did not start"; kill "$fixture" "$zombies"; exit 1; }
  sleep 0.05
done
# In pid order, which ps keeps and which proctable keeps among pids of one length.
ours=$( (echo "$fixture"; echo "$zombies"; ps -o pid= --ppid "$fixture,$zombies") | sort -n | tr -d ' ' | tr '\n' ' ')
fromproc() {
  stats=; for p in $ours; do stats="$stats /proc/$p"; done
  PL_STATS="${stats# }" LC_ALL=C awk "$PL_PROC_AWK"'
    function row(p, pp, n) { print p, psargs(p, n, ENVIRON["U"]) }
    BEGIN { if (nulsafe()) proctable(ENVIRON["PL_STATS"]) }'
}
for locale in C C.UTF-8; do
  U=; [ "$locale" = C ] || U=1
  export U
  fromproc; echo --; LC_ALL=$locale ps -o pid=,args= -p "$(echo $ours | tr ' ' ,)" | sed "s/^ *//"; echo --; fromproc; echo ==
done
kill "$fixture" "$zombies"
)X";
    const auto [code, output] = check("sh", {}, script);
    ASSERT_EQ(code, 0) << output.toStdString();
    const QStringList locales = output.split(QStringLiteral("==\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(locales.size(), 2) << output.toStdString();
    const QStringList fixtures[] = {
        {QStringLiteral(
             "sh -c sleep 20; : pl-fixture tab.x nl x  caf?? ??? esc.[0m del. c1?? bad?"),
         QStringLiteral("[sh] <defunct>")},
        {QStringLiteral("sh -c sleep 20; : pl-fixture tab?x nl x  caf\u00e9 \u200b esc?[0m del? "
                        "c1? bad?"),
         QStringLiteral("[sh] <defunct>")}};
    for (int locale = 0; locale < 2; ++locale) {
        SCOPED_TRACE(locale);
        const auto [fromProc, fromPs] = stableRows(locales[locale]);
        EXPECT_EQ(fromProc.size(), 4) << lines(fromProc);
        EXPECT_EQ(lines(fromProc), lines(fromPs));
        for (const QString& expected : fixtures[locale]) {
            const auto shown = [&](const QString& row) { return row.section(' ', 1) == expected; };
            EXPECT_TRUE(std::any_of(fromProc.cbegin(), fromProc.cend(), shown))
                << expected.toStdString();
        }
    }
}
