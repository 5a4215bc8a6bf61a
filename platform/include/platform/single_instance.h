#pragma once

// One running instance per key, user and display. Start-ups are serialised by
// a lock file in a directory private to the user; the holder of the lock
// listens on a local socket, and a later start asks it through that socket to
// come forward. Whatever goes wrong with the lock or the socket, a start ends
// either in the running instance coming forward or in a window of its own.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class ActivationServer;

class SingleInstance {
 public:
  enum class Role {
    Primary,    // holds the lock (and listens, unless listening failed)
    Secondary,  // the running instance took the request: start no window
    Alone,      // the rule cannot be kept here: start a window anyway
  };

  // key: what makes two starts the same program (here the main window's
  // class and title); the user and the display are added to it. directory:
  // where the lock and socket go, by default the user's runtime directory
  // (or a private one of ours under the temporary directory).
  explicit SingleInstance(const QString& key, QString directory = {});
  ~SingleInstance();

  // deadline: how long a running instance that holds the lock but does not
  // answer is waited for before this start goes on alone.
  Role Claim(std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

  // Called in the primary, from the event loop, when a later start asks it
  // to come forward, with the activation token that start passed on (empty
  // when it had none).
  void OnActivationRequest(std::function<void(const QString& token)> fn) { onActivate_ = std::move(fn); }
  // What a later start passes on to the running instance, asked for only
  // once a running instance is found (a token that cannot travel is left out).
  void SetTokenSource(std::function<QByteArray()> source) { tokenSource_ = std::move(source); }

  // Why the rule could not be kept (or listening failed), for one line on
  // standard error; empty when all went well.
  QString Problem() const { return problem_; }

  QString Directory() const { return directory_; }
  QString LockPath() const;
  // The socket's file, or "@name" for a Linux abstract socket (used where
  // the file's path would be too long for a local socket).
  QString SocketAddress() const;

 private:
  bool TryDirectory(const QString& directory, std::chrono::milliseconds deadline, Role* role);
  QString key_;
  QString directory_;
  QString name_;
  QString problem_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<ActivationServer> server_;
  std::function<void(const QString&)> onActivate_;
  std::function<QByteArray()> tokenSource_;
  std::optional<QByteArray> token_;
};

// What identifies the display session in the key: the X display's host and
// number (":83", ":83.0" and "unix:83" are one display; the screen is
// ignored) and the Wayland socket's full path.
QString DisplayIdentity(const QString& xDisplay, const QString& waylandDisplay, const QString& runtimeDir);

// A directory that only this user can reach: a directory (not a link when
// link is false), owned by the user, with no access for group or others.
bool IsPrivateDirectory(const QString& path, bool followLink);
