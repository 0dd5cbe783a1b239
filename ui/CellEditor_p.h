// The in-place editor: a frameless line edit laid over the current cell. It asks the grid
// before every key (the grid's keys, the drop-down list's keys, the can-modify test) and keeps
// room at its right edge for the drop-down button of a cell that offers a list.
#pragma once

#include <QLineEdit>

namespace ui {

class GridControl;

class CellEditor : public QLineEdit {
 public:
  // QLineEdit's own limit, which stands for no limit.
  static constexpr int kNoLimit = 32767;

  CellEditor(GridControl& control, QWidget* parent);

  // Shows or hides the drop-down button, as wide as a vertical scroll bar.
  void SetButtonVisible(bool visible);
  bool ButtonVisible() const { return button_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect ButtonRect() const;
  GridControl& control_;
  bool button_ = false;
  bool buttonDown_ = false;
};

}  // namespace ui
