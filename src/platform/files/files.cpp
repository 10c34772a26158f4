/*
 * File helpers on POSIX calls: atomic replacement, whole-file reads, path checks, starting a
 * desktop opener and thin wrappers over descriptors. WriteFileAtomically writes a temporary file,
 * syncs it and renames it over the target, so a reader sees either the old content or the new. The
 * sync steps ask SyncWanted first, which consults the one piece of shared state, the folder set by
 * SkipSyncBelowForTests. The descriptor wrappers return the system call's result and leave errno
 * for the caller.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace orv::platform::files {
namespace fs = std::filesystem;

namespace {

std::mutex gNoSyncLock;
std::string gNoSyncFolder;  // SkipSyncBelowForTests

// True unless the path is the exempt folder or lies below it. The added "/" matters: "/tmp/t"
// covers "/tmp/t/a" but not "/tmp/tt/a". A path that cannot be resolved is synced.
bool SyncWanted(const std::string& path) {
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(gNoSyncLock);
        if (gNoSyncFolder.empty()) return true;
        folder = gNoSyncFolder;
    }
    std::error_code ec;
    const std::string full = fs::weakly_canonical(path, ec).string();
    return ec || !(full == folder || full.rfind(folder + "/", 0) == 0);
}

bool SyncWanted(int fd) {
    {
        std::lock_guard<std::mutex> hold(gNoSyncLock);
        if (gNoSyncFolder.empty()) return true;
    }
    char path[4096];
    // Finds the file's name through its descriptor link. readlink adds no terminator, so one byte
    // is kept free for it; when the name cannot be read, the file is synced.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (n <= 0) return true;
    path[n] = '\0';
    return SyncWanted(std::string(path));
}

// Reads errno, so it must be called before any cleanup that could change it.
void SetError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
        // signal before any byte was written just repeats the call.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// True when `inner` is `outer` or lies below it (both normalised, absolute).
bool IsWithin(const fs::path& outer, const fs::path& inner) {
    // Compares whole path components, so "/a/bc" is not inside "/a/b" although the text begins the
    // same.
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // trailing separator of the folder
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // fills in the X's in place, hence the writable copy; it creates the file as 0600, so the mode
    // is set afterwards.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    const int fd = ::mkstemp(templ.data());
    if (fd < 0) {
        SetError(error, "cannot create a temporary file beside " + path);
        return false;
    }
    temp = templ.data();
    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, so it is put back at once. With 022 a new file
        // gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // The data has to be on disk before the rename, or a crash could leave the new name with
    // missing content.
    const bool written = WriteAll(fd, data) && (!SyncWanted(path) || ::fsync(fd) == 0);
    // close may overwrite errno, and the message should name the first failure.
    const int savedErrno = errno;
    if (::close(fd) != 0 || !written) {
        errno = written ? errno : savedErrno;
        SetError(error, "cannot write " + temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot replace " + path);
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = SyncWanted(path) ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    // The new file is already in place, so a folder that cannot be opened is no error.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file is a success with empty data: it fails the output stream's state, not the
    // input's, and only the input is checked. On failure data is left alone.
    if (in.bad()) return false;
    if (data) *data = ss.str();
    return true;
}

std::string ProgramPath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string ProgramFolder() {
    const std::string exe = ProgramPath();
    return exe.empty() ? exe : fs::path(exe).parent_path().string();
}

// Checks twice: first on the text, where "../b" under "/srv/a" becomes "/srv/b" and is refused,
// then with links resolved. The result is the normalised path, not the link's target, and the file
// need not exist.
bool ResolveInsideFolder(const std::string& folder, std::string_view name, std::string* out) {
    if (folder.empty()) return false;
    // System calls stop at a NUL, so they would open a shorter name than the one checked here.
    if (name.find('\0') != std::string_view::npos) return false;
    std::error_code ec;
    const fs::path base = fs::absolute(fs::path(folder), ec).lexically_normal();
    if (ec) return false;
    std::string joined = base.string();
    if (joined.empty() || joined.back() != '/') joined += '/';
    // Appended as text, because the path operator "/" would let an absolute name replace the
    // folder: "/etc" under "/srv/a" becomes "/srv/a/etc".
    joined.append(name);
    const fs::path candidate = fs::path(joined).lexically_normal();
    if (!IsWithin(base, candidate)) return false;
    // Links inside the folder must not lead out of it either.
    const fs::path realBase = fs::weakly_canonical(base, ec);
    if (ec) return false;
    const fs::path realCandidate = fs::weakly_canonical(candidate, ec);
    if (ec) return false;
    if (!IsWithin(realBase, realCandidate)) return false;
    std::string result = candidate.string();
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    if (out) *out = result;
    return true;
}

// True once the opener program has been started; its own outcome is not awaited.
bool OpenWithDesktop(const std::string& path, const std::string& opener) {
    if (path.empty() || opener.empty()) return false;
    // Everything the child needs is made before fork: between fork and exec only
    // async-signal-safe calls are made.
    std::string arg0 = opener, arg1 = path;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        // The child starts the opener in a grandchild and leaves at once, so the opener is
        // adopted by init and never left as a zombie of ours.
        ::close(pipeFds[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            // The new session and these redirects detach the opener from our terminal and standard
            // streams.
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            ::execvp(argv[0], argv);
            // exec failed: tell the waiting parent through the pipe.
            const int err = errno;
            [[maybe_unused]] ssize_t w = ::write(pipeFds[1], &err, sizeof err);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    // This waits just for the short-lived child, whose exit code 1 reports a failed second fork.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec (close-on-exec); a failed exec writes its errno.
    int execErr = 0;
    // The parent's write end had to be closed first, or read would never see the end of the pipe.
    // 0 bytes means exec succeeded.
    ssize_t n;
    do {
        n = ::read(pipeFds[0], &execErr, sizeof execErr);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long ReadSome(int fd, void* buffer, std::size_t size) { return static_cast<long>(::read(fd, buffer, size)); }

// Leaves the descriptor's own position unchanged, unlike ReadSome.
long ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) {
    return static_cast<long>(::pread(fd, buffer, size, static_cast<off_t>(offset)));
}

// May write less than size; the caller has to continue with the rest, as WriteAll does.
long WriteSome(int fd, const void* bytes, std::size_t size) { return static_cast<long>(::write(fd, bytes, size)); }

int CloseFile(int fd) { return ::close(fd); }

// A skipped sync reports 0, so callers see it as success.
int SyncFile(int fd) { return SyncWanted(fd) ? ::fsync(fd) : 0; }

int SetPermissions(int fd, uint32_t permissions) { return ::fchmod(fd, static_cast<mode_t>(permissions)); }

void SyncFolder(const std::string& folder) {
    if (!SyncWanted(folder.empty() ? std::string(".") : folder)) return;
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void ReadAheadWholeFile(const std::string& path) {
    // The read-ahead is a hint to the kernel, so failures are ignored. Offset and length 0 cover
    // the file to its end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        ::close(fd);
    }
}

// The pattern must end in "XXXXXX". It receives the real name on success and keeps its text on
// failure.
int MakeTempFile(std::string* pattern) {
    std::vector<char> name(pattern->begin(), pattern->end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) pattern->assign(name.data());
    return fd;
}

// On success the stream owns fd, and fclose closes it; CloseFile must not be called on it as well.
std::FILE* StreamOnFile(int fd) { return ::fdopen(fd, "w"); }

// The copy stays open after fclose, but text still in the stream's buffer needs a flush before it
// shows there.
int DuplicateStreamFile(std::FILE* stream) { return ::dup(::fileno(stream)); }

namespace {
void FillInfo(const struct stat& st, FileInfo* info) {
    info->regular = S_ISREG(st.st_mode);
    info->folder = S_ISDIR(st.st_mode);
    info->size = static_cast<uint64_t>(st.st_size);
    // An inode number tells files apart only within one file system.
    info->id = static_cast<uint64_t>(st.st_ino);
    info->permissions = static_cast<uint32_t>(st.st_mode & 07777);
}
}  // namespace

bool StatPath(const std::string& path, FileInfo* info) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    FillInfo(st, info);
    return true;
}

bool StatFile(int fd, FileInfo* info) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    FillInfo(st, info);
    return true;
}

// Makes one level only; a missing parent or an existing folder gives -1.
int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777); }

void SkipSyncBelowForTests(const std::string& folder) {
    std::error_code ec;
    // Resolved like the paths in SyncWanted, or a link in the folder's name would spoil the
    // comparison. An empty folder turns syncing back on everywhere.
    const std::string canonical = folder.empty() ? std::string() : fs::weakly_canonical(folder, ec).string();
    std::lock_guard<std::mutex> hold(gNoSyncLock);
    gNoSyncFolder = canonical;
}

}  // namespace orv::platform::files
