#include "ui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tp {

ScreenFit fitOnScreen(const QRect& available, QPoint position, QSize size, const QMargins& frame) {
  ScreenFit fit;
  fit.position = position;
  fit.size = size;
  if (available.isEmpty()) return fit;
  const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
  // A frame larger than the area: the client area shrinks to what is left.
  const QSize room(std::max(1, available.width() - frameWidth), std::max(1, available.height() - frameHeight));
  if (size.width() > room.width() || size.height() > room.height()) {
    fit.size = size.boundedTo(room);
    fit.shrunk = true;
  }
  const QRect outer(position, QSize(fit.size.width() + frameWidth, fit.size.height() + frameHeight));
  if (!available.contains(outer)) {
    // Into the area, as little from the place as possible.
    const int x = std::clamp(position.x(), available.left(), available.right() + 1 - outer.width());
    const int y = std::clamp(position.y(), available.top(), available.bottom() + 1 - outer.height());
    fit.position = QPoint(x, y);
    fit.moved = fit.position != position;
  }
  return fit;
}

QMargins windowFrame(const QWidget* window) {
  const QMargins layout(5, 24, 5, 5);
  if (!window->isVisible() || !window->windowHandle()) return layout;
  const QMargins own = window->windowHandle()->frameMargins();
  // Before the window manager has told them, the margins are zero.
  return own.isNull() ? layout : own;
}

ScreenFit placeOnScreen(QWidget* window, QPoint position, QSize size, bool fixed) {
  QScreen* screen = window->isVisible() && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  const ScreenFit fit = fitOnScreen(available, position, size, windowFrame(window));
  if (fixed)
    window->setFixedSize(fit.size);
  else
    window->resize(fit.size);
  // Once the window manager has told its frame, the frame is placed
  // itself; before, the window's position stands for it.
  QWindow* handle = window->windowHandle();
  if (window->isVisible() && handle && !handle->frameMargins().isNull())
    handle->setFramePosition(fit.position);
  else
    window->move(fit.position);
  return fit;
}

namespace {

class ScreenKeeper : public QObject {
 public:
  ScreenKeeper(QWidget* window, std::optional<QPoint> position, QSize size, bool fixed)
      : QObject(window), window_(window), position_(position), size_(size), fixed_(fixed) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show && !shown_) {
      shown_ = true;
      place(position_);
      // Later the window stays where it is, as far as the screen lets it.
      for (const int ms : {100, 300, 1000})
        QTimer::singleShot(ms, this, [this] {
          const QScreen* s = window_->screen();
          if (window_->isVisible() && s && !s->availableGeometry().contains(window_->frameGeometry()))
            place(std::nullopt);
        });
      if (QWindow* w = window_->windowHandle()) connect(w, &QWindow::screenChanged, this, [this] { place(std::nullopt); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void place(std::optional<QPoint> position) {
    const QPoint at = position ? *position : window_->frameGeometry().topLeft();
    placeOnScreen(window_, at, fixed_ ? size_ : window_->size(), fixed_);
  }

  QWidget* window_;
  std::optional<QPoint> position_;
  QSize size_;
  bool fixed_;
  bool shown_ = false;
};

}  // namespace

void keepOnScreen(QWidget* window, std::optional<QPoint> position, QSize size, bool fixed) {
  new ScreenKeeper(window, position, size, fixed);
}

}  // namespace tp
