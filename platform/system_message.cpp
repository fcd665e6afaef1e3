/*
 * Turns a Windows or Winsock error number into a fixed English sentence by binary search in a
 * constant table. General system errors and socket errors share the one table, since their number
 * ranges do not overlap, so a caller need not say which kind it has. Nothing is allocated or
 * formatted and no state changes, so calls from several threads do not disturb each other.
 */
#include "platform/system_message.h"

#include <algorithm>
#include <iterator>

#include "platform/win_error.h"

namespace qvn {
namespace {

// One row of the table. The text is a literal with static storage, so a pointer to it stays good
// for the whole run. Rows must be kept in ascending order of code, because the search relies on
// it: a row put in the wrong place could be missed itself or hide others.
struct MessageRow {
  uint32_t code;
  const char16_t* text;
};

// Sorted by code.
constexpr MessageRow kMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"The function is not valid here."},
    {ERROR_FILE_NOT_FOUND, u"The file cannot be found."},
    {ERROR_PATH_NOT_FOUND, u"The path cannot be found."},
    {ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory for this operation."},
    {ERROR_INVALID_DATA, u"The data is not valid."},
    {ERROR_WRITE_PROTECT, u"The medium is write-protected."},
    {ERROR_SHARING_VIOLATION, u"The file is in use by another process."},
    {ERROR_HANDLE_EOF, u"The end of the file has been reached."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file already exists."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid."},
    {ERROR_BROKEN_PIPE, u"The pipe has been closed."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed is too small."},
    {ERROR_INVALID_NAME, u"The file name, folder name or volume label is not valid."},
    {ERROR_DIR_NOT_EMPTY, u"The folder is not empty."},
    {ERROR_ALREADY_EXISTS, u"A file or folder of that name already exists."},
    {ERROR_FILENAME_EXCED_RANGE, u"The file name or path is too long."},
    {ERROR_FILE_TOO_LARGE, u"The file is too large."},
    {ERROR_MORE_DATA, u"More data is available than fits."},
    {ERROR_DIRECTORY, u"The name is not a folder name."},
    {ERROR_TIMEOUT, u"The operation did not finish in time."},
    {WSAEINTR, u"A blocking operation was interrupted."},
    {WSAEBADF, u"The socket handle is not valid."},
    {WSAEACCES, u"Access to the socket is not permitted."},
    {WSAEFAULT, u"A socket call was given an address that is not valid."},
    {WSAEINVAL, u"An argument of a socket call is not valid."},
    {WSAEMFILE, u"Too many sockets are open."},
    {WSAEWOULDBLOCK, u"The socket operation cannot finish at once."},
    {WSAEINPROGRESS, u"A blocking socket operation is in progress."},
    {WSAEALREADY, u"An operation is already running on the socket."},
    {WSAENOTSOCK, u"The handle is not a socket."},
    {WSAEDESTADDRREQ, u"A destination address is required."},
    {WSAEMSGSIZE, u"The message is larger than the socket takes."},
    {WSAEPROTOTYPE, u"The protocol does not suit this socket type."},
    {WSAENOPROTOOPT, u"The socket option is unknown or not supported."},
    {WSAEPROTONOSUPPORT, u"The protocol is not supported."},
    {WSAESOCKTNOSUPPORT, u"The socket type is not supported."},
    {WSAEOPNOTSUPP, u"The operation is not supported on this socket."},
    {WSAEPFNOSUPPORT, u"The protocol family is not supported."},
    {WSAEAFNOSUPPORT, u"The address family is not supported by the protocol."},
    {WSAEADDRINUSE, u"The local address and port are already in use."},
    {WSAEADDRNOTAVAIL, u"The requested address is not valid on this machine."},
    {WSAENETDOWN, u"The network is down."},
    {WSAENETUNREACH, u"The network cannot be reached."},
    {WSAENETRESET, u"The connection was dropped by a network reset."},
    {WSAECONNABORTED, u"The connection was aborted on this machine."},
    {WSAECONNRESET, u"The connection was reset by the remote host."},
    {WSAENOBUFS, u"No buffer space is available for the socket."},
    {WSAEISCONN, u"The socket is already connected."},
    {WSAENOTCONN, u"The socket is not connected."},
    {WSAESHUTDOWN, u"The socket has been shut down."},
    {WSAETIMEDOUT, u"The connection attempt timed out."},
    {WSAECONNREFUSED, u"The connection was refused by the remote host."},
    {WSAENAMETOOLONG, u"The name is too long."},
    {WSAEHOSTDOWN, u"The remote host is down."},
    {WSAEHOSTUNREACH, u"The remote host cannot be reached."},
    {WSAHOST_NOT_FOUND, u"The host name is not known."},
    {WSATRY_AGAIN, u"The host name cannot be resolved now; try again later."},
    {WSANO_RECOVERY, u"Name resolution failed without recovery."},
    {WSANO_DATA, u"The host name has no address of the requested type."},
};

}  // namespace

// Returns a pointer into the table, which the caller must neither free nor change, or null for a
// number without a row. Null is an ordinary answer that the caller has to handle, for example by
// showing the bare number. Code 0 has a row of its own and gives the success text, not null.
const char16_t* SystemMessageText(uint32_t code) {
  // Finds the first row whose code is not below the one asked for. The lambda takes the row first
  // and the plain number second, the order in which lower_bound calls it.
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                             [](const MessageRow& row, uint32_t key) { return row.code < key; });
  // That row may belong to a larger code, so equality is checked as well: 7 has no row, the search
  // stops at ERROR_NOT_ENOUGH_MEMORY (8), and the result is null. A code above the last row gives
  // the end iterator, which must be ruled out before it is dereferenced.
  return it != std::end(kMessages) && it->code == code ? it->text : nullptr;
}

}  // namespace qvn
