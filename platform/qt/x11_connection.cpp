#include "platform/qt/x11_connection.h"

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cerrno>

namespace pagelark {

namespace {

xcb_connection_t* QtsConnection() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = application != nullptr
                  ? application->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

int X11ConnectionSocket() {
  xcb_connection_t* connection = QtsConnection();
  return connection != nullptr ? xcb_get_file_descriptor(connection) : -1;
}

bool X11ConnectionLost() {
  xcb_connection_t* connection = QtsConnection();
  if (connection == nullptr) return false;
  if (xcb_connection_has_error(connection) != 0) return true;
  // Qt's reader thread may not have seen it yet: the socket tells at once.
  // A peek leaves whatever is waiting to Qt.
  char byte = 0;
  const ssize_t peeked =
      ::recv(xcb_get_file_descriptor(connection), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace pagelark
