#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace brisolo {

// Why `path` cannot be trusted to hold code that runs as its caller, or empty when it can:
// the file must be a regular file and it and every folder above it up to "/" owned by one
// of `owners` and writable by no one else, so that nobody else can change or swap what is
// run. Symbolic links are refused, so `path` must be resolved already. A folder that others
// may write to is accepted only as /tmp is: root's, with the sticky bit, which keeps others
// from renaming or removing what they do not own.
std::string distrustOf(const std::string& path, const std::vector<uid_t>& owners);

// As distrustOf for a regular file opened as `fd` (from `path`, for the messages): the file's
// own facts read from the descriptor that will be used, and the folders it really lies in,
// so that a link on the way to it is no reason to refuse it.
std::string distrustOfOpened(int fd, const std::string& path, const std::vector<uid_t>& owners);

}  // namespace brisolo
