/*
 * Carries out delete, rename, move and copy requests on native paths, asking the user before
 * anything is deleted or replaced and reporting failures in message boxes. The entry point
 * converts and trims both paths, then hands over to one function per kind of request, with move
 * and copy sharing theirs. Those check the request first, then call quiet helpers that return
 * false with the reason in errno. Errno is the only channel between the two layers, so helpers
 * save it around their cleanup calls and it must be reported before anything else can change it.
 */
#include "platform/shell_file_operation.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "platform/path_parts.h"
#include "platform/system_message.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

// "/home/a//" becomes "/home/a", so the last component is a name; a lone "/" stays.
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int32_t Box(void* owner, const std::string& text, const char* caption, uint32_t style) {
  std::u16string wide = WidePath(text), title = WidePath(caption);
  return MessageBoxW(owner, wide.c_str(), title.c_str(), style);
}

// Any answer other than Yes counts as a refusal.
bool Ask(void* owner, const std::string& text, const char* caption) {
  return Box(owner, text, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// Shows "Cannot <verb> "<name>": <reason>" with the last error's text, and
// fails.
bool Refuse(void* owner, const char* verb, const char* caption, const std::string& path, const std::string& reason) {
  Box(owner, std::string("Cannot ") + verb + " \"" + NameOfPath(path) + "\": " + reason, caption, MB_OK | MB_ICONHAND);
  return false;
}

// Falls back to the bare number, such as "Error 5.", when the system has no text for the code.
std::string LastErrorText() {
  uint32_t code = GetLastError();
  const char16_t* text = SystemMessageText(code);
  if (!text) return "Error " + std::to_string(code) + ".";
  return NativePath(text);
}

// Call this straight after the step that failed: errno is turned into the last error here, and the
// box text is made from that.
bool Fail(void* owner, const char* verb, const char* caption, const std::string& path) {
  FailFromErrno();
  return Refuse(owner, verb, caption, path, LastErrorText());
}

// lstat makes a dangling link count as existing, and a link to a folder is reported as a link, not
// as a folder.
bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat local;
  return lstat(path.c_str(), st ? st : &local) == 0;
}

// The path with every folder on the way resolved (the last component may be
// missing), for comparing where two paths really are.
std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  std::string folder = FolderOfPath(path);
  if (!realpath(folder.c_str(), buffer)) return path;
  std::string out = buffer;
  // The root already ends in a slash, so adding one would give "//name" and spoil the comparison.
  if (out != "/") out += "/";
  return out + NameOfPath(path);
}

bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  std::string a = Resolved(inner), b = Resolved(outer);
  // The slash test keeps siblings apart: "/a/bc" begins with "/a/b" but is not inside it, while
  // "/a/b/c" is.
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

// The names in an open folder, without "." and "..", read before anything
// in it is changed.
std::vector<std::string> EntryNames(DIR* dir) {
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  return names;
}

// Deletes an entry of an open folder; a folder with all it holds. Links are
// removed, never followed.
bool RemoveAt(int folder, const char* name) {
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return unlinkat(folder, name, 0) == 0;
  // O_NOFOLLOW makes the open fail if the entry has become a link since it was looked at, so the
  // deletion does not wander into the link's target.
  int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  // Once fdopendir succeeds the stream owns fd and closedir releases it; only on failure must it
  // be closed here.
  if (!dir) {
    close(fd);
    return false;
  }
  std::vector<std::string> names = EntryNames(dir);
  bool ok = true;
  // RemoveAt stands before "&& ok" so that the remaining entries are still tried after one has
  // failed.
  for (const std::string& n : names) ok = RemoveAt(dirfd(dir), n.c_str()) && ok;
  int saved = errno;
  closedir(dir);
  errno = saved;
  return ok && unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool RemovePath(const std::string& path) {
  // Opens the parent so that RemoveAt can work relative to a descriptor, from the top entry down.
  int folder = open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  bool ok = RemoveAt(folder, NameOfPath(path).c_str());
  int saved = errno;
  close(folder);
  errno = saved;
  return ok;
}

bool CopyBytes(int in, int out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take less than it was given: if 40000 of 65536 bytes go out, the next turn sends
    // the other 25536.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

// Copies a file's bytes and permissions. Without replace the target must
// not exist; with it the copy is written beside the target and renamed over
// it, so a failure leaves the old file as it was.
bool CopyFile(const std::string& from, const std::string& to, bool replace) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0) {
    close(in);
    return false;
  }
  // The temporary name is in the target's own folder, since rename cannot cross file systems.
  std::string target = replace ? to + ".copy-XXXXXX" : to;
  int out = -1;
  if (replace) {
    // mkstemp writes the chosen name into its argument, so it needs a writable, terminated buffer.
    std::vector<char> name(target.begin(), target.end());
    name.push_back('\0');
    out = mkstemp(name.data());
    target = name.data();
    // mkstemp creates the file for its owner only, so the source's permissions are set afterwards.
    if (out >= 0) fchmod(out, st.st_mode & 07777);
  } else {
    // O_EXCL makes an existing target fail with EEXIST. The mode passes through the umask here,
    // unlike with fchmod.
    out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  }
  if (out < 0) {
    int saved = errno;
    close(in);
    errno = saved;
    return false;
  }
  // The bytes are flushed before the rename, so the old file is not given up for data that has yet
  // to reach the disk.
  bool ok = CopyBytes(in, out) && fsync(out) == 0;
  int saved = errno;
  close(in);
  // close can report a late write error, so its result counts too; it is called even when the copy
  // has already failed.
  ok = close(out) == 0 && ok;
  if (ok && replace) ok = rename(target.c_str(), to.c_str()) == 0;
  if (!ok) {
    // Both ways of opening create a new file, so what is removed here is this call's own partial
    // copy.
    saved = errno;
    unlink(target.c_str());
  }
  errno = saved;
  return ok;
}

// Copies a folder; links inside are made again as links (never followed).
bool CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0) return false;
  // mkdir fails on an existing name, so a tree is not merged into a folder that is already there.
  // On a later failure the partial copy stays for the caller to remove.
  if (mkdir(to.c_str(), st.st_mode & 07777) != 0) return false;
  DIR* dir = opendir(from.c_str());
  if (!dir) return false;
  // Reading the names and closing the folder before descending keeps deep trees from holding a
  // descriptor open for each level.
  std::vector<std::string> names = EntryNames(dir);
  closedir(dir);
  for (const std::string& n : names) {
    std::string source = from + "/" + n, target = to + "/" + n;
    struct stat entry;
    if (lstat(source.c_str(), &entry) != 0) return false;
    if (S_ISLNK(entry.st_mode)) {
      // readlink adds no terminator, so the string is built from the returned length.
      std::vector<char> link(size_t(PATH_MAX) + 1);
      ssize_t len = readlink(source.c_str(), link.data(), PATH_MAX);
      if (len < 0 || symlink(std::string(link.data(), size_t(len)).c_str(), target.c_str()) != 0) return false;
    } else if (S_ISDIR(entry.st_mode)) {
      if (!CopyTree(source, target)) return false;
    } else if (S_ISREG(entry.st_mode)) {
      if (!CopyFile(source, target, false)) return false;
    }
    // Devices, pipes and sockets are not profiles: left out.
  }
  return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Just these two errors lead to the fallback; others, EEXIST among them, go back to the caller
  // in errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: check, then rename.
  if (Exists(to)) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

constexpr char kDeleteCaption[] = "Delete File or Folder";
constexpr char kDeleteError[] = "Error Deleting File or Folder";
constexpr char kRenameError[] = "Error Renaming File or Folder";
constexpr char kMoveError[] = "Error Moving File or Folder";
constexpr char kCopyError[] = "Error Copying File or Folder";
constexpr char kReplaceCaption[] = "Confirm File Replace";

bool Delete(void* owner, const std::string& path) {
  struct stat st;
  if (!Exists(path, &st)) return Fail(owner, "delete", kDeleteError, path);
  // The type comes from lstat, so a link to a folder gets the question for a single item, and only
  // the link is removed.
  bool folder = S_ISDIR(st.st_mode);
  std::string question = folder ? "Are you sure you want to permanently delete the folder \"" + NameOfPath(path) +
                                      "\" and everything in it?"
                                : "Are you sure you want to permanently delete \"" + NameOfPath(path) + "\"?";
  // Declining returns false without an error box.
  if (!Ask(owner, question, kDeleteCaption)) return false;
  if (!RemovePath(path)) return Fail(owner, "delete", kDeleteError, path);
  return true;
}

bool Rename(void* owner, const std::string& from, const std::string& to) {
  if (!Exists(from)) return Fail(owner, "rename", kRenameError, from);
  if (RenameNoReplace(from, to)) return true;
  if (errno == EEXIST || errno == ENOTEMPTY) {
    return Refuse(owner, "rename", kRenameError, from,
                  "A file or folder with the name you specified already exists. Specify a different name.");
  }
  return Fail(owner, "rename", kRenameError, from);
}

// Move and copy share where the item goes and what may be replaced.
bool MoveOrCopy(void* owner, bool move, const std::string& from, const std::string& to) {
  const char* verb = move ? "move" : "copy";
  const char* caption = move ? kMoveError : kCopyError;
  struct stat source;
  if (!Exists(from, &source)) return Fail(owner, verb, caption, from);
  struct stat place;
  // An existing folder as target means "into it": "/a/x" to "/b" gives "/b/x". Otherwise the
  // target is the new name itself. stat follows links, so a link to a folder counts as a folder
  // here.
  std::string dest = stat(to.c_str(), &place) == 0 && S_ISDIR(place.st_mode) ? to + "/" + NameOfPath(from) : to;
  bool folder = S_ISDIR(source.st_mode);
  // Resolved paths are compared because two spellings can lead to one place through linked
  // folders.
  if (Resolved(dest) == Resolved(from)) {
    return Refuse(owner, verb, caption, from, "The source and destination file names are the same.");
  }
  // A folder copied into itself would keep meeting its own copy, so this is refused before
  // anything is written.
  if (folder && IsSameOrInside(dest, from)) {
    return Refuse(owner, verb, caption, from, "The destination folder is a subfolder of the source folder.");
  }
  struct stat existing;
  bool replace = false;
  if (Exists(dest, &existing)) {
    // Replacing is offered only when neither side is a folder, so replace stays false for the
    // folder copy below.
    if (folder || S_ISDIR(existing.st_mode)) {
      return Refuse(owner, verb, caption, from, "A file or folder of that name is already in the destination folder.");
    }
    std::string question = "This folder already contains a file named \"" + NameOfPath(dest) +
                           "\".\n\nWould you like to replace the existing file?";
    if (!Ask(owner, question, kReplaceCaption)) return false;
    replace = true;
  }
  if (move) {
    // After consent, plain rename swaps the file in one step. Without it, a name that turned up
    // since the check above is refused instead of overwritten.
    bool moved = replace ? rename(from.c_str(), dest.c_str()) == 0 : RenameNoReplace(from, dest);
    if (moved) return true;
    if (errno != EXDEV) return Fail(owner, verb, caption, from);
    // Another file system: copy, then delete the source.
  }
  bool copied = folder ? CopyTree(from, dest) : CopyFile(from, dest, replace);
  if (!copied) {
    int saved = errno;
    // CopyFile clears up after itself, but CopyTree does not. The removal may change errno, which
    // still has to explain the failed copy.
    if (folder) RemovePath(dest);  // the part copied so far
    errno = saved;
    return Fail(owner, verb, caption, from);
  }
  // The source goes only after the whole copy has succeeded; if removing it fails, the copy stays
  // and the move is reported as failed.
  if (move && !RemovePath(from)) return Fail(owner, verb, caption, from);
  return true;
}

}  // namespace

bool ShellFileOperation(void* owner, uint32_t operation, const char16_t* from, const char16_t* to) {
  std::string source = Trimmed(NativePath(from));
  std::string target = Trimmed(NativePath(to));
  if (source.empty()) return false;
  switch (operation) {
    case FO_DELETE: return Delete(owner, source);
    // An empty target returns false without a box, as do an empty source and an unknown operation.
    case FO_RENAME: return !target.empty() && Rename(owner, source, target);
    case FO_MOVE: return !target.empty() && MoveOrCopy(owner, true, source, target);
    case FO_COPY: return !target.empty() && MoveOrCopy(owner, false, source, target);
    default: return false;
  }
}

}  // namespace qvn
