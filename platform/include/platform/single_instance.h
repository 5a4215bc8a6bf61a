#pragma once

// One running instance per key, user and display session. Start-ups are
// serialised by a lock file; the holder of the lock listens on a local
// socket, and a later start asks it through that socket to come forward.

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };

  // key: what makes two starts the same program (here the main window's
  // class and title); the user and the display session are added to it.
  explicit SingleInstance(const QString& key, QString directory = {});
  ~SingleInstance();

  // Primary: this process holds the lock (taking over one left by a dead
  // process) and listens. Secondary: the running instance was asked to come
  // forward, or could not be reached before the deadline; start no window.
  Role Claim(std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

  // Called in the primary when a later start asks it to come forward.
  void OnActivationRequest(std::function<void()> fn) { onActivate_ = std::move(fn); }

  QString SocketPath() const { return socketPath_; }
  QString LockPath() const { return lockPath_; }

 private:
  bool BecomePrimary();
  bool AskPrimary();
  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onActivate_;
};
