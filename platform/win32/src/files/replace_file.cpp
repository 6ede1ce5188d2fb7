// Safe replacement of a file's content (see win32/files.h). The temporary file is
// ".NAME.tmpXXXXXX" in the target's folder; its writer holds an exclusive flock on it for as long
// as it lives, so a temporary file nobody holds a lock on belongs to a writer that was killed.
#include "win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace win32 {

namespace {

constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempPrefix(const std::string& path) { return "." + NameOf(path) + ".tmp"; }

std::string Errno(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

mode_t CurrentUmask() {
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(current.c_str(), buf.data(), buf.size());
    if (n < 0 || size_t(n) >= buf.size()) return current;
    std::string target(buf.data(), size_t(n));
    current = !target.empty() && target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  return {};
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = TempPrefix(path);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    stale.emplace_back(name);
  }
  int dirFd = dirfd(dir);
  for (const std::string& name : stale) {
    Fd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A live writer holds its lock; only the files of writers that are gone are removed.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    unlinkat(dirFd, name.c_str(), 0);
  }
  closedir(dir);
}

FileReplacer::FileReplacer(const std::string& path) {
  auto fail = [&](std::string message) {
    result_.ok = false;
    result_.error = std::move(message);
  };
  target_ = FollowLinks(path);
  if (target_.empty()) {
    fail("too many levels of symbolic links");
    return;
  }
  struct stat old {};
  exists_ = stat(target_.c_str(), &old) == 0;
  if (!exists_ && errno != ENOENT) {
    fail(Errno("cannot examine the file"));
    return;
  }
  mode_t mode = 0666 & ~CurrentUmask();
  if (exists_) {
    if (!S_ISREG(old.st_mode)) {
      fail("not a regular file");
      return;
    }
    mode = old.st_mode & 07777;
    // Write permission is asked of the file itself, even of a user the system would let through.
    if ((mode & 0222) == 0 || access(target_.c_str(), W_OK) != 0) {
      fail("the file is read-only");
      return;
    }
    if (old.st_nlink > 1)
      result_.note =
          "the file had " + std::to_string(old.st_nlink - 1) + " other hard link(s); they keep the previous content";
    ownerUid_ = old.st_uid;
    ownerGid_ = old.st_gid;
  }
  mode_ = mode;
  RemoveStaleTemporaries(target_);

  folder_ = FolderOf(target_);
  Fd fd;
  for (int attempt = 0; attempt < 5 && fd.get() < 0; ++attempt) {
    temp_ = folder_ + "/" + TempPrefix(target_) + "XXXXXX";
    int made = mkostemp(temp_.data(), O_CLOEXEC);
    if (made < 0) {
      fail(Errno("cannot create a temporary file beside it"));
      return;
    }
    fd.reset(made);
    struct stat st {};
    // Another save's clean-up may take the file before the lock is held: then try another.
    if (flock(fd.get(), LOCK_EX) != 0 || fstat(fd.get(), &st) != 0 || st.st_nlink == 0) fd.reset(-1);
  }
  if (fd.get() < 0) {
    fail("cannot hold a temporary file beside it");
    return;
  }
  fd_ = fd.release();
}

FileReplacer::~FileReplacer() {
  if (fd_ >= 0) Abandon({});
}

FileReplacement FileReplacer::Abandon(std::string message) {
  unlink(temp_.c_str());
  close(fd_);
  fd_ = -1;
  result_.ok = false;
  result_.error = std::move(message);
  return result_;
}

FileReplacement FileReplacer::Commit() {
  if (fd_ < 0) return result_;
  if (fchmod(fd_, mode_t(mode_)) != 0) return Abandon(Errno("cannot set the permissions"));
  if (exists_ && (ownerUid_ != geteuid() || ownerGid_ != getegid()))
    (void)!fchown(fd_, ownerUid_, ownerGid_);  // kept where the system allows it
  if (fsync(fd_) != 0) return Abandon(Errno("cannot flush the file to the disk"));
  if (rename(temp_.c_str(), target_.c_str()) != 0) return Abandon(Errno("cannot replace the file"));
  close(fd_);
  fd_ = -1;
  // The rename itself is made durable by flushing the folder.
  Fd dir(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return result_;
}

FileReplacement WriteFileAtomically(const std::string& path, std::string_view bytes) {
  FileReplacer replacer(path);
  if (replacer.fd() < 0) return replacer.Commit();
  if (!WriteAll(replacer.fd(), bytes)) {
    FileReplacement r;
    r.ok = false;
    r.error = Errno("cannot write the temporary file");
    return r;  // the replacer removes its temporary file
  }
  return replacer.Commit();
}

}  // namespace win32
