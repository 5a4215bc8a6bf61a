#include "platform/message_icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>

#include <algorithm>

namespace {

enum class Sign { Warning, Information, Critical, Question };

// One sign, as shapes, fitted to any square.
class SignEngine : public QIconEngine {
 public:
  explicit SignEngine(Sign sign) : sign_(sign) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal line = std::max<qreal>(1.0, side / 32);
    const QColor ink = mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : QColor(0x20, 0x20, 0x20);
    if (sign_ == Sign::Warning) {
      // A rounded yellow triangle with a dark "!" drawn as a bar and a dot.
      const qreal inset = line * 1.5;
      QPainterPath triangle;
      triangle.moveTo(box.center().x(), box.top() + inset);
      triangle.lineTo(box.right() - inset, box.bottom() - inset * 2);
      triangle.lineTo(box.left() + inset, box.bottom() - inset * 2);
      triangle.closeSubpath();
      painter->setPen(QPen(QColor(0x8a, 0x6d, 0x00), line * 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(mode == QIcon::Disabled ? QColor(0xd0, 0xd0, 0xd0) : QColor(0xf8, 0xc8, 0x1c));
      painter->drawPath(triangle);
      painter->setPen(Qt::NoPen);
      painter->setBrush(ink);
      const qreal bar = side * 0.1;
      painter->drawRoundedRect(QRectF(box.center().x() - bar / 2, box.top() + side * 0.3, bar, side * 0.34), bar / 2,
                               bar / 2);
      painter->drawEllipse(QPointF(box.center().x(), box.top() + side * 0.77), bar * 0.6, bar * 0.6);
    } else {
      // A coloured disc with a white letter.
      const QColor disc = mode == QIcon::Disabled   ? QColor(0xa0, 0xa0, 0xa0)
                          : sign_ == Sign::Critical ? QColor(0xd0, 0x30, 0x2a)
                                                    : QColor(0x2a, 0x6c, 0xc8);
      const qreal inset = line * 1.5;
      painter->setPen(QPen(disc.darker(130), line));
      painter->setBrush(disc);
      painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
      painter->setPen(QPen(Qt::white, side * 0.1, Qt::SolidLine, Qt::RoundCap));
      const QPointF c = box.center();
      const qreal arm = side * 0.17;
      if (sign_ == Sign::Critical) {
        painter->drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter->drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
      } else {
        QFont font = painter->font();
        font.setBold(true);
        font.setPixelSize(std::max(1, qRound(side * 0.6)));
        painter->setFont(font);
        painter->drawText(box, Qt::AlignCenter, sign_ == Sign::Question ? QStringLiteral("?") : QStringLiteral("i"));
      }
    }
    painter->restore();
  }

  // Drawn at the pixel size asked for: QIcon asks for the size times the
  // screen's scale and marks the scale on the result.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new SignEngine(sign_); }
  QString key() const override { return QStringLiteral("hs_sign"); }

 private:
  Sign sign_;
};

class SharpMessageIconStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit SharpMessageIconStyle(const QString& base) : QProxyStyle(base) {}

  // Where the signs are drawn here, a box shows them at the size the
  // style's own picture had (Fusion asks for 48 and had 32): the boxes keep
  // their layout and only get sharp.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int given = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric != PM_MessageBoxIconSize) return given;
    const QIcon own = QProxyStyle::standardIcon(SP_MessageBoxWarning, option, widget);
    if (!own.name().isEmpty() || own.availableSizes().isEmpty()) return given;
    return std::min(given, own.availableSizes().front().width());
  }

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    QIcon given = QProxyStyle::standardIcon(icon, option, widget);
    // A theme's icon has its name; the style's own picture has none.
    if (!given.name().isEmpty()) return given;
    switch (icon) {
      case SP_MessageBoxWarning:
        return QIcon(new SignEngine(Sign::Warning));
      case SP_MessageBoxInformation:
        return QIcon(new SignEngine(Sign::Information));
      case SP_MessageBoxCritical:
        return QIcon(new SignEngine(Sign::Critical));
      case SP_MessageBoxQuestion:
        return QIcon(new SignEngine(Sign::Question));
      default:
        return given;
    }
  }
};

}  // namespace

void UseSharpMessageIcons() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (qobject_cast<SharpMessageIconStyle*>(QApplication::style()) != nullptr) return;
  // On a style of the same kind: the application's own goes when replaced.
  QApplication::setStyle(new SharpMessageIconStyle(QApplication::style()->name()));
}

#include "message_icons.moc"
