#pragma once

#include <QByteArray>

#include <QCoro/QCoroTask>

namespace pelicarte {

// The byte link of one connection to a commands' shell it started on the server: what the shell
// reads on its standard input and prints. Implementations guard their own state.
class CommandShellLink {
public:
    struct Read {
        QByteArray bytes;
        // Nothing more will come: the shell or its channel has ended.
        bool ended = false;
    };

    virtual ~CommandShellLink() = default;

    // Writes all the bytes; false, with nothing written, once the link has ended.
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
    // What has arrived since the last read, gathered until the reply's closing line (`replyEnd`,
    // a few bytes more and a line feed) ends it, the link ends or a short step has passed (empty
    // then, when nothing came): a reply shorter than a step crosses to the reader once.
    virtual QCoro::Task<Read> read(QByteArray replyEnd) = 0;
    // Ends the shell, and all it started on the server, from any thread; a read under way then
    // comes back ended. Never throws; ending twice ends once.
    virtual void end() = 0;
};

} // namespace pelicarte
