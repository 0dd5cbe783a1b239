// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The Qt window behind a TForm: a top-level widget whose client area sits in a scroll area.
// It reports a close request and its activation to the form and never closes by itself.
#pragma once

#include <QWidget>

class QScrollArea;

namespace platform {

class TForm;

class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm& form);

  QScrollArea* ScrollArea() const { return scroll_; }
  QWidget* Client() const { return client_; }
  // Destroys the native window (QWidget keeps this protected).
  using QWidget::destroy;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TForm& form_;
  QScrollArea* scroll_;
  QWidget* client_;
};

}  // namespace platform
