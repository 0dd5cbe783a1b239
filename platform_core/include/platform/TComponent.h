// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The component model every object of the main window's design is built on.
//
// Invariants:
//  1. A component belongs to at most one owner; the owner lists its components in creation
//     order and destroys them in reverse creation order, from its own destructor.
//  2. A component is in the loading state from its creation until Loaded() runs, and in the
//     reading state while its own settings and sub-components are being read. A setting that
//     would open something (Connected, Active) is only recorded while loading; Loaded()
//     carries it out.
//  3. References to other components are filled in by name only after the whole design has
//     been read (ResolveReferences), so a setting may name a component created later.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignValue.h"

namespace platform {

class TComponent {
 public:
  // Creates the component and, when `owner` is given, appends it to the owner's list.
  explicit TComponent(TComponent* owner);
  // Destroys the owned components, last created first, then leaves the owner's list.
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual const char* ClassName() const { return "TComponent"; }

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Owned components in creation order.
  const std::vector<TComponent*>& Components() const { return components_; }
  // The owned component of that name (letter case ignored), or nullptr.
  TComponent* FindComponent(std::string_view name) const;

  bool IsLoading() const { return loading_; }
  bool IsReading() const { return reading_; }
  bool IsDestroying() const { return destroying_; }
  void SetReading(bool reading) { reading_ = reading; }

  // Applies one setting of the design. Throws EReadError for a setting the class does not
  // know. The base knows none; components call the base for names they do not handle.
  virtual void SetSetting(std::string_view name, const DesignValue& value);
  // Attaches a component read inside this one in the design (a dataset's fields). The base
  // refuses with EReadError.
  virtual void ReadChild(TComponent& child);
  // Fills references recorded by name; `root` is the design's root (the main window), whose
  // FindComponent finds every named component. Throws EReadError for a name not found.
  virtual void ResolveReferences(const TComponent& root);
  // Ends the loading state and carries out what was recorded. Overrides call the base first.
  virtual void Loaded();

 protected:
  // Called by the destructor of a derived class that must run its own tear-down while the
  // components it owns still exist (the main window destroys its grid first).
  void DestroyComponents();
  // Removes `component` from the owned list without destroying it.
  void RemoveComponent(TComponent* component);
  void SetDestroying() { destroying_ = true; }

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
  bool loading_ = true;
  bool reading_ = false;
  bool destroying_ = false;
};

// A hook through which components report their life-cycle events ("create", "loaded",
// "destroy", "open", "close"), so tests can check the order. No sink: no cost but a test.
using TraceSink = std::function<void(std::string_view component, std::string_view event)>;
void SetTraceSink(TraceSink sink);
void Trace(std::string_view component, std::string_view event);

}  // namespace platform
