// Replacing a file's content safely, for the stand-in's own files (workbooks, the registry): the
// new content goes to a temporary file beside the target, is flushed to the disk and renamed over
// the target, so the target is always either the old file or the new one, complete.
#pragma once
#include <string>
#include <string_view>

namespace win32 {

struct FileReplacement {
  bool ok = true;
  std::string error;  // why the file was not replaced
  std::string note;   // what the caller should tell the user even so (other hard links keep the old file)
};

// A replacement of a file's content written piece by piece (a file too large to build in memory
// first): the new content goes to fd(), a temporary file beside the target, and Commit puts it in
// the target's place under the rules of WriteFileAtomically. Destroyed without a commit, it removes
// the temporary file and the target stays as it was.
class FileReplacer {
 public:
  explicit FileReplacer(const std::string& path);
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // The temporary file to write, from its start; -1 when the target cannot be replaced (why in
  // Commit's answer).
  int fd() const { return fd_; }
  // Flushes the temporary file to the disk and renames it over the target.
  FileReplacement Commit();

 private:
  FileReplacement Abandon(std::string message);

  FileReplacement result_;
  std::string target_, folder_, temp_;
  bool exists_ = false;
  unsigned ownerUid_ = 0, ownerGid_ = 0;
  unsigned mode_ = 0;
  int fd_ = -1;
};

// Writes `bytes` as the new content of `path` (native). A symbolic link is followed and the file
// it leads to is replaced; the file keeps its permissions (and owner, where allowed). Refused: a
// target that is no regular file (a device, a pipe, a folder) and a read-only one. Other hard
// links of the target keep the old content (said in `note`). Temporary files that earlier,
// interrupted replacements of the same target left behind are removed first.
FileReplacement WriteFileAtomically(const std::string& path, std::string_view bytes);

// The file a path leads to once symbolic links are followed (the path itself when it is no link
// or leads nowhere yet); empty when the links loop.
std::string FollowLinks(const std::string& path);

// Removes the temporary files of interrupted replacements of `path` (their writers are gone: each
// writer holds a lock on its own temporary file while it lives).
void RemoveStaleTemporaries(const std::string& path);

}  // namespace win32
