#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

constexpr char kActivate[] = "activate\n";

QString SessionKey(const QString& key) {
  // Per user and per display session.
  QByteArray material = key.toUtf8();
  material += '\n' + QByteArray::number(static_cast<qulonglong>(::getuid()));
  material += '\n' + qgetenv("DISPLAY") + '\n' + qgetenv("WAYLAND_DISPLAY");
  return QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex().left(24));
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QString directory) {
  // The per-user runtime directory (mode 0700): only this user reaches the socket.
  if (directory.isEmpty()) directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QDir().mkpath(directory);
  const QString name = QStringLiteral("parovik-") + SessionKey(key);
  lockPath_ = QDir(directory).filePath(name + QStringLiteral(".lock"));
  socketPath_ = QDir(directory).filePath(name + QStringLiteral(".socket"));
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

SingleInstance::Role SingleInstance::Claim(std::chrono::milliseconds deadline) {
  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    if (lock_->tryLock(0)) {
      BecomePrimary();
      return Role::Primary;
    }
    // The holder may own the lock before it listens: keep trying to reach it.
    if (AskPrimary()) return Role::Secondary;
    if (elapsed.elapsed() >= deadline.count()) return Role::Secondary;
    QThread::msleep(50);
  }
}

bool SingleInstance::BecomePrimary() {
  // Only the lock holder may remove a server left behind by a killed instance.
  QLocalServer::removeServer(socketPath_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
        // The one request there is; anything else is ignored.
        const bool activate = peer->canReadLine() && peer->readLine(64) == kActivate;
        peer->disconnectFromServer();
        // Served from the loop, not from inside this socket's handler:
        // coming forward may run loops of its own (a message box, waiting
        // for the window manager), in which the socket is deleted.
        if (activate && onActivate_)
          QMetaObject::invokeMethod(server_.get(), [this] { if (onActivate_) onActivate_(); }, Qt::QueuedConnection);
      });
    }
  });
  return server_->listen(socketPath_);
}

bool SingleInstance::AskPrimary() {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(200)) return false;
  socket.write(kActivate);
  if (!socket.waitForBytesWritten(1000)) return false;
  socket.waitForDisconnected(1000);
  return true;
}
