#include "platform/display_startup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

QtMessageHandler g_previous = nullptr;
const char* g_program = "";
std::vector<HeldMessage> g_held;

// The category under which Qt reports a platform plugin that did not start.
bool IsPluginFailure(const HeldMessage& message) {
  return message.category == "qt.qpa.plugin" && message.type != QtDebugMsg;
}

void Replay(const HeldMessage& message) {
  const QByteArray category = message.category;
  const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? "default" : category.constData());
  g_previous(message.type, context, message.text);
}

QString EnvOr(const char* name, const char* fallback) {
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// What went wrong with one platform, from the plugin loader's report: its
// text names the plugin in quotes and says whether it was found at all.
QString Reason(const QString& report) {
  const qsizetype open = report.indexOf(u'"');
  const qsizetype close = open < 0 ? -1 : report.indexOf(u'"', open + 1);
  if (close < 0) return {};
  const QString name = report.mid(open + 1, close - open - 1);
  const bool installed = !report.startsWith(QLatin1String("Could not find"));
  if (name == QLatin1String("wayland")) {
    if (!installed) return QStringLiteral("Qt's Wayland plugin is not installed (package qt6-wayland)");
    return QStringLiteral("the Wayland display %1 cannot be reached").arg(EnvOr("WAYLAND_DISPLAY", "wayland-0"));
  }
  if (name == QLatin1String("xcb")) {
    if (!installed) return QStringLiteral("Qt's X11 plugin is not installed");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return QStringLiteral("no X11 display is set (DISPLAY)");
    return QStringLiteral("the X11 display %1 cannot be reached").arg(qEnvironmentVariable("DISPLAY"));
  }
  if (!installed) return QStringLiteral("Qt's platform plugin \"%1\" is not installed").arg(name);
  return QStringLiteral("the \"%1\" platform did not start").arg(name);
}

[[noreturn]] void Fail() {
  // Whoever asks Qt to explain its plugin loading gets its own account too.
  if (!qEnvironmentVariableIsEmpty("QT_DEBUG_PLUGINS"))
    for (const HeldMessage& message : g_held) Replay(message);
  QStringList reasons;
  for (const HeldMessage& message : g_held) {
    if (!IsPluginFailure(message)) continue;
    const QString reason = Reason(message.text);
    if (!reason.isEmpty() && !reasons.contains(reason)) reasons << reason;
  }
  if (reasons.isEmpty()) reasons << QStringLiteral("no Qt platform could be started");
  std::fprintf(stderr, "%s: cannot open a window: %s\n", g_program, qPrintable(reasons.join(QLatin1String("; "))));
  std::fflush(stderr);
  // Inside the application object's constructor: nothing is left to tidy up.
  std::_Exit(1);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!QCoreApplication::startingUp()) {
    g_previous(type, context, text);
    return;
  }
  if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) Fail();
  if (type == QtFatalMsg) {
    for (const HeldMessage& message : g_held) Replay(message);
    g_previous(type, context, text);
    return;
  }
  g_held.push_back({type, QByteArray(context.category ? context.category : ""), text});
}

// Runs once the application object has its platform: hands the held messages
// on, without those of platforms that failed before the one in use opened
// (everything up to the loader's last failure report).
void Release() {
  qInstallMessageHandler(g_previous);
  std::size_t first = 0;
  for (std::size_t i = 0; i < g_held.size(); ++i)
    if (IsPluginFailure(g_held[i])) first = i + 1;
  for (std::size_t i = first; i < g_held.size(); ++i) Replay(g_held[i]);
  g_held.clear();
}

}  // namespace

void GuardDisplayStartup(const char* programName) {
  g_program = programName;
  g_previous = qInstallMessageHandler(Handler);
  qAddPreRoutine(Release);
}
