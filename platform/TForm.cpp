// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TForm.h"

#include <algorithm>
#include <cassert>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include "FormScaling_p.h"
#include "FrameExtents_p.h"
#include "TForm_p.h"
#include "platform/DesignReader.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/TApplication.h"
#include "platform/TWinControl.h"
#include "platform/Text.h"

namespace platform {

// Builds a form's top-level window from a design and keeps its outer frame, font, scrolling and
// focus in step with it. LoadDesign drives the setup: SetSetting and ReadChild take in the
// design's values and children, Scale fits them to this screen, then the tab chain is set and the
// components get Loaded. frame_ holds the designed outer rectangle, which Show or ApplyFrame turns
// into a client size. Handlers must be bound before LoadDesign, since OnCreate is looked up as
// soon as that setting is applied.
FormWindow::FormWindow(TForm& form)
    : form_(form), scroll_(new QScrollArea(this)), client_(new QWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setBackgroundRole(QPalette::Window);
  scroll_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_->setWidget(client_);
  client_->setAutoFillBackground(true);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps Qt from hiding the window, so that CloseRequested alone decides
  // between ending the program and hiding the form.
  event->ignore();
  form_.CloseRequested();
}

bool FormWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) form_.Activated();
  return QWidget::event(event);
}

namespace {

int MeasureScreenPpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int ppi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
  return ppi > 0 ? ppi : 96;
}

}  // namespace

// window_ has to be declared ahead of client_, which is read from it during initialisation.
TForm::TForm(TComponent* owner)
    : TComponent(owner),
      window_(std::make_unique<FormWindow>(*this)),
      client_(window_->Client()),
      screenPpi_(MeasureScreenPpi()) {
  font_ = DesignFont::Default(screenPpi_);
  ApplyFont();
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, ToQColor(color_));
  window_->setPalette(palette);
}

// The order matters: the controls go, last one first, while the client area still exists; window_
// goes last because deleting it also deletes each widget still parented inside it.
TForm::~TForm() {
  SetDestroying();
  if (Application) Application->FormDestroyed(*this);
  window_->hide();
  Trace(Name(), "hide");
  window_->destroy();
  Trace(Name(), "destroy window");
  for (std::vector<TWinControl*> controls = Controls(); !controls.empty(); controls.pop_back())
    delete controls.back();
  DestroyComponents();
  window_.reset();
}

QWidget* TForm::Window() const {
  return window_.get();
}
QWidget* TForm::ClientArea() const {
  return client_;
}

std::vector<TWinControl*> TForm::Controls() const {
  std::vector<TWinControl*> controls;
  for (TComponent* component : Components()) {
    auto* control = dynamic_cast<TWinControl*>(component);
    // The direct-parent test leaves out controls nested in another control and children that
    // ReadChild has not yet placed.
    if (control && control->Widget() && control->Widget()->parentWidget() == client_)
      controls.push_back(control);
  }
  return controls;
}

std::vector<TWinControl*> TForm::ControlsInTabOrder() const {
  std::vector<TWinControl*> controls = Controls();
  // A stable sort keeps controls with equal TabOrder in component order: 2, 0, 2 becomes 0, then
  // the first 2, then the second.
  std::stable_sort(
      controls.begin(), controls.end(),
      [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  return controls;
}

void TForm::BadSetting(std::string_view setting, const std::string& detail) const {
  throw EReadError(Format("Invalid value for %.*s: %s", static_cast<int>(setting.size()),
                          setting.data(), detail.c_str()));
}

void TForm::MissingComponent(std::string_view name) const {
  throw EReadError(Format("%s has no component %.*s of the expected class", Name().c_str(),
                          static_cast<int>(name.size()), name.data()));
}

void TForm::SetSetting(std::string_view name, const DesignValue& value) {
  const auto number = [&](int min, int max) { return value.AsInt(name, min, max); };
  if (name == "Left") {
    // moveLeft shifts the rectangle and keeps its width, so Left and Width may come in either
    // order. The window itself does not move until the frame is applied.
    frame_.moveLeft(number(-32768, 32767));
  } else if (name == "Top") {
    frame_.moveTop(number(-32768, 32767));
  } else if (name == "Width") {
    frame_.setWidth(number(0, 32767));
  } else if (name == "Height") {
    frame_.setHeight(number(0, 32767));
  } else if (name == "Caption") {
    caption_ = value.AsText(name);
    window_->setWindowTitle(QString::fromStdString(caption_));
  } else if (name == "Color") {
    color_ = ColorFromDesign(value, name);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, ToQColor(color_));
    window_->setPalette(palette);
  } else if (name.starts_with("Font.")) {
    if (font_.Apply(name.substr(5), value, name)) fontChanged_ = true;
    ApplyFont();
  } else if (name == "OldCreateOrder") {
    oldCreateOrder_ = value.AsBool(name);
  } else if (name == "OnCreate") {
    const std::string& handler = value.AsIdentifier(name);
    const auto it = handlers_.find(handler);
    if (it == handlers_.end()) BadSetting(name, "no handler named " + handler);
    onCreate_ = it->second;
  } else if (name == "PixelsPerInch") {
    pixelsPerInch_ = number(1, 10000);
  } else if (name == "TextHeight") {
    textHeight_ = number(1, 10000);
  } else if (name == "Scaled") {
    scaled_ = value.AsBool(name);
  } else if (name == "AutoScroll") {
    autoScroll_ = value.AsBool(name);
    UpdateScrollRange();
  } else {
    TComponent::SetSetting(name, value);
  }
}

void TForm::ReadChild(TComponent& child) {
  // Only controls need anything from the window; the non-visual components of its design
  // (connection, datasets, data source) are simply owned by it.
  auto* control = dynamic_cast<TWinControl*>(&child);
  if (!control) return;
  QWidget* widget = control->Widget();
  assert(widget && "a control creates its widget in its constructor");
  // setParent hides the widget and moves it to the parent's origin, hence the bounds set again and
  // the show() afterwards.
  widget->setParent(client_);
  control->SetBounds(control->Bounds());
  control->ParentFontChanged(window_->font());
  widget->show();
  UpdateScrollRange();
}

void TForm::BindHandler(std::string name, Handler handler) {
  handlers_[std::move(name)] = std::move(handler);
}

void TForm::LoadDesign(std::string_view design, const ClassRegistry& classes) {
  const std::vector<TComponent*> loadOrder = ReadDesign(design, *this, classes);
  Scale();
  const std::vector<TWinControl*> controls = ControlsInTabOrder();
  // Each call links one pair of neighbours: A, B, C gives A to B, then B to C. Starting at 1 makes
  // an empty or single-control list do nothing.
  for (std::size_t i = 1; i < controls.size(); ++i)
    QWidget::setTabOrder(controls[i - 1]->Widget(), controls[i]->Widget());
  for (TComponent* component : loadOrder) component->Loaded();
  // With oldCreateOrder_ set the handler runs here, after Loaded; otherwise it waits for
  // AfterConstruction.
  if (oldCreateOrder_) RunCreateHandler();
}

void TForm::Scale() {
  if (!scaled_) return;
  const int height = ScaledFontHeight(font_.height, screenPpi_, pixelsPerInch_, fontChanged_);
  if (height != font_.height) {
    font_.height = height;
    ApplyFont();
  }
  // The height is measured with the font at its final size, and the controls are scaled by its
  // ratio to the design's textHeight_. frame_ stays as designed. textHeight_ is not updated, so a
  // second call would scale the bounds again.
  const int measured = QFontMetrics(font_.ToQFont()).height();
  if (measured != textHeight_) {
    for (TWinControl* control : Controls())
      control->SetBounds(ScaledBounds(control->Bounds(), measured, textHeight_));
  }
  UpdateScrollRange();
  window_->ScrollArea()->horizontalScrollBar()->setValue(0);
  window_->ScrollArea()->verticalScrollBar()->setValue(0);
  pixelsPerInch_ = screenPpi_;
}

void TForm::ApplyFont() {
  const QFont font = font_.ToQFont();
  window_->setFont(font);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::WindowText, ToQColor(font_.color));
  window_->setPalette(palette);
  for (TWinControl* control : Controls()) control->ParentFontChanged(font);
}

void TForm::UpdateScrollRange() {
  QScrollArea* scroll = window_->ScrollArea();
  const Qt::ScrollBarPolicy policy = autoScroll_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  scroll->setHorizontalScrollBarPolicy(policy);
  scroll->setVerticalScrollBarPolicy(policy);
  QSize extent(0, 0);
  if (autoScroll_) {
    for (const TWinControl* control : Controls()) {
      const QRect b = control->Bounds();
      // left + width is the first pixel past the control, one more than QRect::right(). Controls
      // at (10, 10) of 100x20 and at (50, 40) of 30x25 give 110x30 and 80x65, so the extent grows
      // to 110x65.
      extent = extent.expandedTo(QSize(b.left() + b.width(), b.top() + b.height()));
    }
  }
  // The scroll area resizes the client with the viewport but not below this minimum, so scroll
  // bars appear once the viewport is smaller. With autoScroll_ off the minimum is 0x0.
  client_->setMinimumSize(extent);
}

void TForm::ApplyFrame() {
  const QWindow* handle = window_->windowHandle();
  const QMargins margins = handle ? handle->frameMargins() : QMargins();
  window_->move(frame_.topLeft());
  // For a top-level window move() counts the frame and resize() does not, so the margins come off
  // the size alone. A 400x300 frame with margins of 24 on top and 4 on the other sides gives
  // 392x272. The floor of 1 covers a designed size of 0.
  appliedSize_ = QSize(std::max(1, frame_.width() - margins.left() - margins.right()),
                       std::max(1, frame_.height() - margins.top() - margins.bottom()));
  window_->resize(appliedSize_);
}

void TForm::RunCreateHandler() {
  if (onCreate_) ReportErrors(onCreate_);
}

void TForm::AfterConstruction() {
  if (!oldCreateOrder_) RunCreateHandler();
}

void TForm::CreateHandle() {
  // winId() is called for its side effect: it makes Qt create the native window.
  window_->winId();
}

void TForm::Show(Qt::WindowState state) {
  // Asked before the window is first shown, the window manager tells the frame it will add,
  // and the client gets its place and size at once: the outer frame is the designed one from
  // the start, and a window started maximised or minimised is restored to it. Without an
  // answer the frame is corrected once it is known (Activated).
  const QMargins margins = frameAdjusted_ ? QMargins() : AskFrameExtents(*window_);
  if (margins.isNull()) {
    ApplyFrame();
  } else {
    // setGeometry places the client area without the frame, so here the position shifts by the
    // margins too. Setting frameAdjusted_ keeps Activated from correcting the frame again.
    const QRect client = frame_.marginsRemoved(margins);
    window_->setGeometry(client);
    appliedSize_ = client.size();
    frameAdjusted_ = true;
  }
  UpdateScrollRange();
  switch (state) {
    case Qt::WindowMaximized:
      window_->showMaximized();
      break;
    case Qt::WindowMinimized:
      // X11 gives a window its first state when it is mapped, from the hints it was made
      // with; the native window made hidden beforehand (CreateHandle) and placed since would
      // be mapped in its normal state, on screen. Made afresh now, it starts minimised.
      window_->destroy();
      window_->showMinimized();
      break;
    default:
      window_->showNormal();
      break;
  }
}

void TForm::Hide() {
  window_->hide();
}

void TForm::Close() {
  // This goes through closeEvent, so a close from code is treated like one by the user.
  window_->close();
}

void TForm::CloseRequested() {
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  Hide();
}

void TForm::Activated() {
  // The frame's size is known only once a window manager has framed the window; the designed
  // outer size is then corrected once, unless the user has changed the window meanwhile.
  const QWindow* handle = window_->windowHandle();
  if (!frameAdjusted_ && handle && !handle->frameMargins().isNull() &&
      window_->windowState() == Qt::WindowNoState && window_->size() == appliedSize_) {
    frameAdjusted_ = true;
    ApplyFrame();
  }
  // Focus already given inside the window is kept on a later activation; otherwise the first
  // usable control in tab order gets it.
  if (window_->focusWidget()) return;
  const std::vector<TWinControl*> controls = ControlsInTabOrder();
  for (TWinControl* control : controls) {
    QWidget* widget = control->Widget();
    if (widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
      widget->setFocus(Qt::ActiveWindowFocusReason);
      return;
    }
  }
}

}  // namespace platform
