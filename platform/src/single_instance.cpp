#include "platform/single_instance.h"

#include "platform/activation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A request is one line: "activate", or "activate TOKEN" with the token the
// later start's launcher gave it. The answer is "ok", or "refused: why".
constexpr char kActivate[] = "activate";
constexpr char kAccepted[] = "ok\n";
constexpr qsizetype kMaxRequestBytes = sizeof kActivate + kMaxActivationTokenBytes + 1;
// A connection that has not asked within this time is dropped, so that idle
// peers cannot hold the server's descriptors.
constexpr int kIdlePeerMs = 2000;
// Out of descriptors: accepting is tried again after this pause.
constexpr int kAcceptRetryMs = 200;

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString UserId() { return QString::number(static_cast<qulonglong>(::geteuid())); }

// Owns a descriptor for the span of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The address of a local socket: a file's path, or a Linux abstract name
// (shown with a leading "@").
struct SocketAddress {
  sockaddr_un addr{};
  socklen_t length = 0;
  bool abstract = false;
};

bool MakeAddress(const QString& address, SocketAddress* out) {
  const bool abstract = address.startsWith(u'@');
  const QByteArray bytes = abstract ? address.mid(1).toUtf8() : QFile::encodeName(address);
  out->addr.sun_family = AF_UNIX;
  out->abstract = abstract;
  // An abstract name starts with a zero byte; a path ends with one.
  if (static_cast<std::size_t>(bytes.size()) + 1 > sizeof(out->addr.sun_path)) return false;
  std::memcpy(out->addr.sun_path + (abstract ? 1 : 0), bytes.constData(), static_cast<std::size_t>(bytes.size()));
  out->length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(bytes.size()));
  return true;
}

// Only a process of this same user may ask, and only one may answer: an
// abstract name can be taken or reached by anyone on the machine.
bool PeerIsThisUser(int fd) {
#if defined(SO_PEERCRED)
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::geteuid();
#else
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(fd, &uid, &gid) != 0) return false;
  return uid == ::geteuid();
#endif
}

bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (entry.revents & events) != 0;
}

// The token of a well-formed request line ("" for none); nothing for any other line.
std::optional<QByteArray> ParseRequest(const QByteArray& line) {
  if (!line.endsWith('\n')) return std::nullopt;
  const QByteArray request = line.chopped(1);
  if (request == kActivate) return QByteArray();
  const QByteArray prefix = QByteArray(kActivate) + ' ';
  if (!request.startsWith(prefix)) return std::nullopt;
  QByteArray token = request.mid(prefix.size());
  if (!IsValidActivationToken(token)) return std::nullopt;
  return token;
}

// A later start's side: asks the instance at the address to come forward,
// passing on its token; true once it has said it will.
bool AskToComeForward(const QString& address, const QByteArray& token) {
  SocketAddress target;
  if (!MakeAddress(address, &target)) return false;
  const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&target.addr), target.length) != 0) {
    // A full backlog: wait a little for room.
    if (errno != EAGAIN && errno != EINPROGRESS) return false;
    if (!WaitFor(fd.get(), POLLOUT, 200)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  if (!PeerIsThisUser(fd.get())) return false;
  QByteArray request = kActivate;
  if (IsValidActivationToken(token)) request += ' ' + token;
  request += '\n';
  const auto size = static_cast<std::size_t>(request.size());
  if (::send(fd.get(), request.constData(), size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return false;
  QByteArray reply;
  while (reply.size() < 64 && !reply.endsWith('\n')) {
    if (!WaitFor(fd.get(), POLLIN, 2000)) return false;
    char chunk[64];
    const ssize_t got = ::recv(fd.get(), chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    reply.append(chunk, got);
  }
  return reply == kAccepted;
}

// Makes the fallback directory if it is not there; whether it is private is
// checked by the caller, without following a link someone may have put there.
QString FallbackDirectory() {
  QString path = QDir::tempPath() + QStringLiteral("/parovik-") + UserId();
  ::mkdir(QFile::encodeName(path).constData(), 0700);
  return path;
}

// A lock file in our private directory that another user owns (left by a
// run under another account) is not ours to wait on: it goes.
void RemoveForeignFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info = {};
  if (::lstat(name.constData(), &info) == 0 && info.st_uid != ::geteuid()) ::unlink(name.constData());
}

}  // namespace

// The running instance's side: listens at the address and hands each
// well-formed request to the callback, from the event loop. Unlike
// QLocalServer it keeps listening when accepting fails (out of descriptors),
// and it checks who is asking.
class ActivationServer : public QObject {
  Q_OBJECT

 public:
  explicit ActivationServer(std::function<void(const QString&)> onRequest) : onRequest_(std::move(onRequest)) {}
  ~ActivationServer() override {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
    if (!path_.isEmpty()) ::unlink(path_.constData());
  }

  bool Listen(const QString& address, QString* error) {
    SocketAddress own;
    if (!MakeAddress(address, &own)) {
      *error = QStringLiteral("the socket's name is too long");
      return false;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return Failed("socket", error);
    if (!own.abstract) {
      // Only the lock holder gets here: a file left by a killed instance goes.
      path_ = QFile::encodeName(address);
      ::unlink(path_.constData());
    }
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&own.addr), own.length) != 0) {
      path_.clear();
      return Failed("bind", error);
    }
    if (::listen(fd_, 16) != 0) return Failed("listen", error);
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptAll(); });
    return true;
  }

 private:
  bool Failed(const char* call, QString* error) {
    *error = QString::fromLatin1(call) + QStringLiteral(": ") + ErrnoText(errno);
    return false;
  }

  void AcceptAll() {
    for (;;) {
      const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer >= 0) {
        Serve(peer);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: the request waits in the backlog.
      // Neither spin on it nor stop listening; look again shortly.
      notifier_->setEnabled(false);
      QTimer::singleShot(kAcceptRetryMs, this, [this] { notifier_->setEnabled(true); });
      return;
    }
  }

  // One connection of a later start, served on its descriptor: a network
  // module for one short line would load with every start of the program.
  class Peer : public QObject {
   public:
    Peer(int fd, QObject* parent)
        : QObject(parent), fd(fd), notifier(new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read)) {}
    ~Peer() override {
      delete notifier;  // before its descriptor closes
      ::close(fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    const int fd;
    QSocketNotifier* const notifier;
    QByteArray received;
  };

  void Serve(int fd) {
    if (!PeerIsThisUser(fd)) {
      ::close(fd);
      return;
    }
    auto* peer = new Peer(fd, this);
    QTimer::singleShot(kIdlePeerMs, peer, [peer] { peer->deleteLater(); });
    connect(peer->notifier, &QSocketNotifier::activated, peer, [this, peer] { Read(peer); });
  }

  void Read(Peer* peer) {
    char chunk[512];
    const ssize_t got = ::recv(peer->fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {  // gone without asking
      Close(peer);
      return;
    }
    peer->received.append(chunk, static_cast<qsizetype>(got));
    const qsizetype end = peer->received.indexOf('\n');
    if (end < 0 || end >= kMaxRequestBytes) {
      if (end >= 0 || peer->received.size() > kMaxRequestBytes) Answer(peer, "refused: request too long\n");
      return;
    }
    const std::optional<QByteArray> token = ParseRequest(peer->received.left(end + 1));
    if (!token) {
      Answer(peer, "refused: not a request of this program\n");
      return;
    }
    Answer(peer, kAccepted);
    // Served from the loop, not from inside this socket's handler: coming
    // forward may run loops of its own (a message box, waiting for the
    // window manager).
    QMetaObject::invokeMethod(
        this, [this, token = QString::fromLatin1(*token)] { onRequest_(token); }, Qt::QueuedConnection);
  }

  // The answer is a few bytes on a fresh connection: it fits its buffer.
  static void Answer(Peer* peer, const char* text) {
    [[maybe_unused]] const ssize_t sent = ::send(peer->fd, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT);
    Close(peer);
  }

  static void Close(Peer* peer) {
    peer->notifier->setEnabled(false);
    peer->deleteLater();
  }

  std::function<void(const QString&)> onRequest_;
  int fd_ = -1;
  QByteArray path_;  // the socket's file, removed when the server goes
  QSocketNotifier* notifier_ = nullptr;
};

QString DisplayIdentity(const QString& xDisplay, const QString& waylandDisplay, const QString& runtimeDir) {
  QString x;
  if (!xDisplay.isEmpty()) {
    // [host]:number[.screen]; "unix" and no host both mean this machine's socket.
    const qsizetype colon = xDisplay.lastIndexOf(u':');
    if (colon < 0) {
      x = xDisplay;
    } else {
      QString host = xDisplay.left(colon).toLower();
      if (host == QStringLiteral("unix")) host.clear();
      QString number = xDisplay.mid(colon + 1);
      if (const qsizetype dot = number.indexOf(u'.'); dot >= 0) number.truncate(dot);
      x = host + u':' + number;
    }
  }
  QString wayland;
  if (!waylandDisplay.isEmpty()) {
    // A name without a slash is a socket in the runtime directory.
    wayland = waylandDisplay.startsWith(u'/') ? waylandDisplay : runtimeDir + u'/' + waylandDisplay;
    wayland = QDir::cleanPath(wayland);
  }
  return QStringLiteral("x11=") + x + QStringLiteral("\nwayland=") + wayland;
}

bool IsPrivateDirectory(const QString& path, bool followLink) {
  if (path.isEmpty()) return false;
  const QByteArray name = QFile::encodeName(path);
  struct stat info = {};
  if ((followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

SingleInstance::SingleInstance(const QString& key, QString directory) : directory_(std::move(directory)) {
  QByteArray material = key.toUtf8();
  material += '\n' + UserId().toLatin1() + '\n';
  material += DisplayIdentity(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                              qEnvironmentVariable("XDG_RUNTIME_DIR"))
                  .toUtf8();
  key_ = QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex());
  name_ = QStringLiteral("parovik-") + key_.left(24);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath() const { return QDir(directory_).filePath(name_ + QStringLiteral(".lock")); }

QString SingleInstance::SocketAddress() const {
  QString path = QDir(directory_).filePath(name_ + QStringLiteral(".socket"));
  sockaddr_un probe{};
  if (static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof probe.sun_path) return path;
  // Too long for a socket's file: a Linux abstract name, made from the
  // directory too, so that each directory keeps its own instance.
  const QByteArray material = (key_ + u'\n' + directory_).toUtf8();
  return QStringLiteral("@parovik-") +
         QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex().left(32));
}

SingleInstance::Role SingleInstance::Claim(std::chrono::milliseconds deadline) {
  QStringList tried;
  const auto attempt = [&](const QString& directory, bool followLink) -> std::optional<Role> {
    if (!IsPrivateDirectory(directory, followLink)) {
      tried << directory + QStringLiteral(" is not a directory private to this user");
      return std::nullopt;
    }
    Role role = Role::Alone;
    if (TryDirectory(directory, deadline, &role)) return role;
    tried << problem_;
    return std::nullopt;
  };
  std::optional<Role> role;
  if (!directory_.isEmpty()) {
    role = attempt(directory_, true);
  } else {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) role = attempt(runtime, true);
    if (!role) role = attempt(FallbackDirectory(), false);
  }
  if (role) return *role;
  problem_ = tried.join(QStringLiteral("; "));
  return Role::Alone;
}

bool SingleInstance::TryDirectory(const QString& directory, std::chrono::milliseconds deadline, Role* role) {
  directory_ = directory;
  problem_.clear();
  RemoveForeignFile(LockPath());
  lock_ = std::make_unique<QLockFile>(LockPath());
  lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    if (lock_->tryLock(0)) {
      *role = Role::Primary;
      auto server = std::make_unique<ActivationServer>([this](const QString& token) {
        if (onActivate_) onActivate_(token);
      });
      QString error;
      if (server->Listen(SocketAddress(), &error)) {
        server_ = std::move(server);
      } else {
        problem_ = QStringLiteral("cannot listen for later starts at ") + SocketAddress() + QStringLiteral(" (") +
                   error + u')';
      }
      return true;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
      problem_ = QStringLiteral("cannot create the lock file in ") + directory;
      lock_.reset();
      return false;
    }
    // The holder may own the lock before it listens: keep trying to reach it.
    if (!token_) token_ = tokenSource_ ? tokenSource_() : QByteArray();
    if (AskToComeForward(SocketAddress(), *token_)) {
      *role = Role::Secondary;
      return true;
    }
    if (elapsed.elapsed() >= deadline.count()) {
      problem_ = QStringLiteral("the running instance does not answer at ") + SocketAddress();
      lock_.reset();
      *role = Role::Alone;
      return true;
    }
    QThread::msleep(50);
  }
}

#include "single_instance.moc"
