#pragma once

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <memory>

namespace pelicarte {

// Owners of libssh handles. Sessions, channels and SFTP sessions must be freed on the thread
// that runs their session (see SSHSessionWorker).
struct LibsshDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
    void operator()(ssh_session session) const { ssh_free(session); }
    void operator()(sftp_session sftp) const { sftp_free(sftp); }
    void operator()(sftp_file file) const { sftp_close(file); }
    void operator()(ssh_string string) const { ssh_string_free(string); }
};

using SshKeyHandle = std::unique_ptr<ssh_key_struct, LibsshDeleter>;
using SshSessionHandle = std::unique_ptr<ssh_session_struct, LibsshDeleter>;
using SftpSessionHandle = std::unique_ptr<sftp_session_struct, LibsshDeleter>;
using SftpFileHandle = std::unique_ptr<sftp_file_struct, LibsshDeleter>;
using SshStringHandle = std::unique_ptr<ssh_string_struct, LibsshDeleter>;

} // namespace pelicarte
