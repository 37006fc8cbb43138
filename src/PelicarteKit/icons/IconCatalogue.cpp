/*
 * Draws symbols by name with the Material Icons font: a fixed table gives the font's ligature for
 * each name, and writing that ligature as text in the font yields the glyph. paint puts a glyph
 * straight onto a given painter, while icon renders into a pixmap and keeps the result in a cache.
 * Both reach the table through glyph and so share its fallback for unknown names. Digits in
 * circles are the exception: drawnIcon recognises them by pattern and draws them by hand, so they
 * are not in the table and paint does not know them.
 */
#include "PelicarteKit/icons/IconCatalogue.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace pelicarte {

namespace {

// Symbol names as the views use them, with the Material Icons name of the glyph drawn for each.
const QHash<QString, QString>& materialNames() {
    // The pairs are inserted in the order written, and a repeated key replaces the earlier value,
    // so macwindow.badge.plus ends up as add_to_queue. Several names may share one glyph, as
    // arrow.down.circle and its fill variant do. The values have to be ligature names the bundled
    // font knows; with another word the font finds no single glyph to put in its place.
    static const QHash<QString, QString> names = {
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.clockwise.circle"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow_downward")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("arrow_circle_down")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("arrow_circle_down")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow_forward")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("arrow_circle_up")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("arrow_circle_up")},
        {QStringLiteral("arrow.right.circle"), QStringLiteral("arrow_circle_right")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.turn.down.right"), QStringLiteral("subdirectory_arrow_right")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("open_in_full")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("open_in_new")},
        {QStringLiteral("arrow.uturn.backward.circle.fill"),
         QStringLiteral("settings_backup_restore")},
        {QStringLiteral("arrow.uturn.down"), QStringLiteral("low_priority")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("redo")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt")},
        {QStringLiteral("bolt.horizontal.icloud"), QStringLiteral("cloud_off")},
        {QStringLiteral("character.cursor.ibeam"), QStringLiteral("text_fields")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("check_circle_outline")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("verified_user")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("check_box")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("circle.dotted"), QStringLiteral("autorenew")},
        {QStringLiteral("chevron.down.circle"), QStringLiteral("arrow_drop_down_circle")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.up"), QStringLiteral("expand_less")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("command"), QStringLiteral("code")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        {QStringLiteral("doc.text.below.ecg"), QStringLiteral("description")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("find_in_page")},
        {QStringLiteral("dot.viewfinder"), QStringLiteral("center_focus_strong")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("more_horiz")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("error_outline")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning_amber")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("externaldrive.connected.to.line.below"), QStringLiteral("lan")},
        {QStringLiteral("eye.fill"), QStringLiteral("visibility")},
        {QStringLiteral("eye.trianglebadge.exclamationmark"), QStringLiteral("report_problem")},
        {QStringLiteral("eye.slash"), QStringLiteral("visibility_off")},
        {QStringLiteral("flame.fill"), QStringLiteral("whatshot")},
        {QStringLiteral("folder"), QStringLiteral("folder_open")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral("drive_file_move")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("settings")},
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info")},
        {QStringLiteral("internaldrive"), QStringLiteral("storage")},
        {QStringLiteral("key.fill"), QStringLiteral("vpn_key")},
        {QStringLiteral("key.slash"), QStringLiteral("key_off")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        {QStringLiteral("laptopcomputer.slash"), QStringLiteral("desktop_access_disabled")},
        {QStringLiteral("largecircle.fill.circle"), QStringLiteral("radio_button_checked")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb")},
        {QStringLiteral("macwindow.badge.plus"), QStringLiteral("open_in_new")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("magnifyingglass.circle.fill"), QStringLiteral("search")},
        {QStringLiteral("mic"), QStringLiteral("mic_none")},
        {QStringLiteral("mic.fill"), QStringLiteral("mic")},
        {QStringLiteral("note.text"), QStringLiteral("note")},
        {QStringLiteral("mic.slash"), QStringLiteral("mic_off")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("remove_circle")},
        {QStringLiteral("moon.zzz"), QStringLiteral("bedtime")},
        {QStringLiteral("moon.zzz.fill"), QStringLiteral("snooze")},
        {QStringLiteral("paperclip"), QStringLiteral("attach_file")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause_circle_filled")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("send")},
        {QStringLiteral("pause.circle"), QStringLiteral("pause_circle_outline")},
        {QStringLiteral("person.crop.circle.badge.exclamationmark"),
         QStringLiteral("notification_important")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people")},
        {QStringLiteral("person.crop.circle.fill"), QStringLiteral("account_circle")},
        {QStringLiteral("person.fill"), QStringLiteral("person")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("play.circle"), QStringLiteral("play_circle_outline")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("play_circle_filled")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("plus.circle"), QStringLiteral("add_circle_outline")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("plus.rectangle.on.rectangle"), QStringLiteral("add_to_photos")},
        {QStringLiteral("powerplug.fill"), QStringLiteral("power")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help_outline")},
        {QStringLiteral("questionmark.circle.fill"), QStringLiteral("help")},
        {QStringLiteral("questionmark.diamond"), QStringLiteral("help_center")},
        {QStringLiteral("rectangle.compress.vertical"), QStringLiteral("compress")},
        {QStringLiteral("rectangle.stack"), QStringLiteral("layers")},
        {QStringLiteral("server.rack"), QStringLiteral("dns")},
        {QStringLiteral("sidebar.left"), QStringLiteral("view_sidebar")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("tune")},
        {QStringLiteral("sparkles"), QStringLiteral("auto_awesome")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("file_download")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("ios_share")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("edit")},
        {QStringLiteral("square.grid.3x3.fill"), QStringLiteral("apps")},
        {QStringLiteral("star.fill"), QStringLiteral("star")},
        {QStringLiteral("star.slash"), QStringLiteral("star_outline")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("stop_circle")},
        {QStringLiteral("stop.circle"), QStringLiteral("stop_circle")},
        {QStringLiteral("tag.fill"), QStringLiteral("label")},
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("save_alt")},
        {QStringLiteral("tray.and.arrow.up"), QStringLiteral("unarchive")},
        {QStringLiteral("tray.full"), QStringLiteral("inbox")},
        {QStringLiteral("terminal.fill"), QStringLiteral("terminal")},
        {QStringLiteral("text.bubble"), QStringLiteral("chat_bubble_outline")},
        {QStringLiteral("text.bubble.fill"), QStringLiteral("chat")},
        {QStringLiteral("text.badge.plus"), QStringLiteral("post_add")},
        {QStringLiteral("forward.end"), QStringLiteral("skip_next")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("volume_up")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("record_voice_over")},
        {QStringLiteral("rectangle.on.rectangle.slash"), QStringLiteral("cancel_presentation")},
        {QStringLiteral("text.magnifyingglass"), QStringLiteral("manage_search")},
        {QStringLiteral("text.viewfinder"), QStringLiteral("preview")},
        {QStringLiteral("tortoise.fill"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("auto_fix_high")},
        {QStringLiteral("waveform.badge.mic"), QStringLiteral("graphic_eq")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("wifi_off")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("build")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("security")},
        {QStringLiteral("scope"), QStringLiteral("gps_fixed")},
        {QStringLiteral("list.bullet"), QStringLiteral("list")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("list")},
        {QStringLiteral("checklist"), QStringLiteral("playlist_add_check")},
        {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("report")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("square.and.arrow.up.on.square.fill"), QStringLiteral("backup")},
        {QStringLiteral("stethoscope"), QStringLiteral("local_hospital")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("wifi_tethering")},
        {QStringLiteral("number"), QStringLiteral("dialpad")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("trash"), QStringLiteral("delete")},
        {QStringLiteral("antenna.radiowaves.left.and.right"),
         QStringLiteral("settings_input_antenna")},
        {QStringLiteral("person.fill.questionmark"), QStringLiteral("help")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb_outline")},
        {QStringLiteral("bubble.left"), QStringLiteral("chat_bubble")},
        {QStringLiteral("brain.head.profile"), QStringLiteral("memory")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("pan_tool")},
        {QStringLiteral("person.badge.shield.checkmark"), QStringLiteral("verified_user")},
        {QStringLiteral("star"), QStringLiteral("star_border")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("unfold_more")},
        {QStringLiteral("macwindow.badge.plus"), QStringLiteral("add_to_queue")},
        {QStringLiteral("rectangle.stack.badge.minus"), QStringLiteral("layers_clear")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("file_download")},
        {QStringLiteral("icloud.fill"), QStringLiteral("cloud")},
        {QStringLiteral("tag"), QStringLiteral("local_offer")},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("dashboard")},
        {QStringLiteral("rectangle.on.rectangle.angled"), QStringLiteral("filter_none")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("show_chart")},
        {QStringLiteral("paperplane"), QStringLiteral("near_me")},
        {QStringLiteral("minus.circle"), QStringLiteral("remove_circle_outline")},
        {QStringLiteral("plus.square.on.square"), QStringLiteral("library_add")},
        {QStringLiteral("square"), QStringLiteral("check_box_outline_blank")},
        {QStringLiteral("icloud.and.arrow.up"), QStringLiteral("cloud_upload")},
        {QStringLiteral("icloud.and.arrow.down"), QStringLiteral("cloud_download")},
        {QStringLiteral("bolt.slash.fill"), QStringLiteral("flash_off")},
        {QStringLiteral("powersleep"), QStringLiteral("bedtime")},
        {QStringLiteral("rectangle.grid.2x2"), QStringLiteral("grid_view")},
        {QStringLiteral("person.2.badge.gearshape"), QStringLiteral("support_agent")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("layers")},
        {QStringLiteral("tray"), QStringLiteral("inbox")},
    };
    // Handed out by reference: the table is built at the first call and lives as long as the
    // program.
    return names;
}

// The family name is read from the loaded font instead of being assumed, because QFont looks fonts
// up by family and not by file. The lambda runs once, at the first use, so the font is registered
// a single time; QFontDatabase needs the QGuiApplication to exist by then.
const QString& iconFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/pelicarte/fonts/material-design-icons-iconfont/"
                           "MaterialIcons-Regular.ttf"));
        // A font that failed to load has the id -1, for which Qt returns no families.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // The fallback lets a Material Icons font installed on the system step in when the bundled
        // one did not load.
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

} // namespace

// QHash gives its keys in no fixed order, so they are sorted to make the list the same on each
// run. A name written twice in the table appears once. The numbered circles are not listed.
QStringList IconCatalogue::symbolNames() {
    QStringList names = materialNames().keys();
    names.sort();
    return names;
}

// Answers for the table alone: 1.circle gives false although icon can draw it. Ask here to tell a
// mapped name from one that glyph would replace with its fallback.
bool IconCatalogue::contains(const QString& symbolName) {
    return materialNames().contains(symbolName);
}

// Returns the ligature text, not a character code; it turns into a picture only when drawn with
// the font from font(). An unknown name gives a question mark in a circle, so a missing entry
// stays visible on screen instead of leaving a gap.
QString IconCatalogue::glyph(const QString& symbolName) {
    return materialNames().value(symbolName, QStringLiteral("help_outline"));
}

QFont IconCatalogue::font(qreal pixelSize) {
    QFont font(iconFamily());
    // Qt refuses a pixel size of zero or less, and a small box can round down to that: 0.4 rounds
    // to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Without merging, Qt does not borrow characters from other fonts, so an icon never comes out
    // in a mix of typefaces.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// The glyph is as large as the shorter side allows and sits in the middle: a box of 24 by 16 gets
// a 16 pixel glyph with 4 pixels free on the left and right.
void IconCatalogue::paint(QPainter& painter, const QRectF& box, const QString& symbolName,
                          const QColor& color) {
    // The font and pen set below would otherwise stay on the caller's painter and change whatever
    // it draws next.
    painter.save();
    painter.setFont(font(qMin(box.width(), box.height())));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyph(symbolName));
    painter.restore();
}

namespace {

// The digit in a ring, or white in a disc: numbered symbols the font lacks.
void iconCatalogueNumberedCircle(QPainter& painter, qreal size, const QString& digit, bool filled,
                                 const QColor& color) {
    // The painter is left with the pen, brush and font set here; drawnIcon ends it straight
    // afterwards, so nothing else is drawn with them.
    painter.setRenderHint(QPainter::Antialiasing);
    // All measures are given for a 16 pixel symbol and scaled from there. At 16 the ring starts
    // 1.5 in and is 13 wide; at 32 it starts 3 in and is 26 wide. The inset also leaves room for
    // the pen, half of whose width, 0.7 at size 16, falls outside the ring.
    const qreal inset = size * 1.5 / 16;
    const QRectF ring(inset, inset, size - 2 * inset, size - 2 * inset);
    painter.setPen(QPen(color, size * 1.4 / 16));
    // Without a brush the inside of the ring stays transparent, so the background shows behind the
    // digit.
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawEllipse(ring);
    // The digit is set in the application's own font, at 10 of the 16 pixels, because the icon
    // font is there for glyphs and not for text.
    QFont digitFont = QGuiApplication::font();
    digitFont.setPixelSize(qMax(1, qRound(size * 10 / 16)));
    digitFont.setBold(true);
    painter.setFont(digitFont);
    // On a filled disc the symbol's colour is already the background, so a digit in that colour
    // would vanish.
    painter.setPen(filled ? QColor(Qt::white) : color);
    painter.drawText(ring, Qt::AlignCenter, digit);
}

} // namespace

// Looks the finished icon up first and has drawnIcon make it only on a miss. An unknown name is
// cached like the rest, with the fallback glyph. The cache is a plain static hash without a lock,
// and pixmaps belong to the GUI thread, so call it from there.
QIcon IconCatalogue::icon(const QString& symbolName, const QColor& color, int pixelSize) {
    // One icon per symbol, colour and size, drawn once: Qt caches the pixmaps it makes of an icon
    // for each painting under the icon's own pixmap, so a fresh icon per button filled that cache
    // with pixmaps no view would ask for again.
    static QHash<QString, QIcon> drawn;
    // A bound for callers whose colours or sizes keep varying, since each new combination adds an
    // entry.
    constexpr qsizetype drawnLimit = 1024;
    // With several screens this is the highest ratio among them, so an icon is sharp on the
    // densest one and scaled down on the rest.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Everything that alters the pixels has to be in the key, or one icon would be returned for
    // another. HexArgb keeps the alpha, so a half transparent red and a solid red stay apart. A
    // black trash at size 16 and ratio 2 gives trash|#ff000000|16|2, and a change of the ratio
    // leads to a fresh drawing.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(symbolName, color.name(QColor::HexArgb))
                            .arg(pixelSize)
                            .arg(ratio);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    // At 1024 entries the whole cache is emptied, and the next icon starts it anew. Icons already
    // handed out keep their pixmaps, because QIcon shares its data by reference count. Clearing
    // comes before the insert, so that the new entry survives it.
    if (drawn.size() >= drawnLimit)
        drawn.clear();
    return *drawn.insert(key, drawnIcon(symbolName, color, pixelSize, ratio));
}

// Renders without looking at the cache; the ratio is passed in so that the drawing matches the one
// in the cache key.
QIcon IconCatalogue::drawnIcon(const QString& symbolName, const QColor& color, int pixelSize,
                               qreal ratio) {
    // Exactly one digit is accepted: 3.circle is a ring and 3.circle.fill a disc, while 10.circle
    // does not match and goes through the table, where it gets the fallback. The expression is
    // static because compiling it for each icon would be wasted work.
    static const QRegularExpression numbered(QStringLiteral("^(\\d)\\.circle(\\.fill)?$"));
    const QRegularExpressionMatch match = numbered.match(symbolName);
    // The pixmap is made in device pixels: size 16 at a ratio of 1.5 gives 24 by 24.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    // From here on the painter counts in logical pixels, so the drawing below uses pixelSize and
    // not the enlarged size. It has to be set before the painter opens on the pixmap.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, and those not covered by the symbol would show them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The second group takes part in the match only when the name ends in .fill, which is what
    // selects the disc.
    if (match.hasMatch())
        iconCatalogueNumberedCircle(painter, pixelSize, match.captured(1), match.hasCaptured(2),
                                    color);
    else
        paint(painter, QRectF(0, 0, pixelSize, pixelSize), symbolName, color);
    // The painter has to be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace pelicarte
