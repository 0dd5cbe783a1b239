// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TComponent.h"

#include <algorithm>
#include <cassert>

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform {
namespace {
TraceSink& Sink() {
  static TraceSink sink;
  return sink;
}
}  // namespace

void SetTraceSink(TraceSink sink) {
  Sink() = std::move(sink);
}

void Trace(std::string_view component, std::string_view event) {
  // An empty sink turns tracing off.
  if (Sink()) Sink()(component, event);
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

// Owned components go first, while this one is still in its owner's list, so their "destroy"
// events come before its own.
TComponent::~TComponent() {
  destroying_ = true;
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
  Trace(name_, "destroy");
}

void TComponent::DestroyComponents() {
  // Destroys in reverse order of the list. back() is read afresh on each pass because every
  // destructor changes the list.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // its destructor removes it from components_
    assert((components_.empty() || components_.back() != last) &&
           "a destroyed component must leave its owner's list");
  }
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  // Cleared even when the component was not in the list, so that its destructor does not call back
  // into this owner.
  component->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Searches only directly owned components and returns the first match. Components read from a
  // design are owned by the root, so a search from the root also finds nested ones.
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

void TComponent::SetSetting(std::string_view name, const DesignValue&) {
  throw EReadError(Format("Error reading %s.%.*s: Property %.*s does not exist", name_.c_str(),
                          static_cast<int>(name.size()), name.data(), static_cast<int>(name.size()),
                          name.data()));
}

void TComponent::ReadChild(TComponent& child) {
  throw EReadError(Format("Error reading %s: %s cannot hold the component %s", name_.c_str(),
                          ClassName(), child.Name().c_str()));
}

void TComponent::ResolveReferences(const TComponent&) {}

void TComponent::Loaded() {
  loading_ = false;
  Trace(name_, "loaded");
}

namespace {
[[noreturn]] void WrongKind(std::string_view setting, const char* expected) {
  throw EReadError(Format("Invalid value for %.*s: %s expected", static_cast<int>(setting.size()),
                          setting.data(), expected));
}
}  // namespace

void InvalidPropertyValue(std::string_view component, std::string_view setting) {
  throw EReadError(Format("Error reading %.*s.%.*s: Invalid property value",
                          static_cast<int>(component.size()), component.data(),
                          static_cast<int>(setting.size()), setting.data()));
}

// The reference points into this value and is valid only as long as the value lives.
const std::string& DesignValue::AsText(std::string_view setting) const {
  if (kind != Kind::Text) WrongKind(setting, "a quoted text");
  return text;
}

std::int64_t DesignValue::AsNumber(std::string_view setting) const {
  if (kind != Kind::Number) WrongKind(setting, "a number");
  return number;
}

int DesignValue::AsInt(std::string_view setting, int min, int max) const {
  const std::int64_t n = AsNumber(setting);
  // Both bounds are allowed. The check runs in 64 bits before narrowing: with 0..10, 4294967297 is
  // refused, where a plain cast to int would give 1.
  if (n < min || n > max)
    throw EReadError(Format("Invalid value for %.*s: %lld is outside %d..%d",
                            static_cast<int>(setting.size()), setting.data(),
                            static_cast<long long>(n), min, max));
  return static_cast<int>(n);
}

bool DesignValue::AsBool(std::string_view setting) const {
  // Only the bare word counts, in any letter case; a quoted 'True' is a Text and is refused.
  if (kind == Kind::Identifier && SameText(text, "True")) return true;
  if (kind == Kind::Identifier && SameText(text, "False")) return false;
  WrongKind(setting, "True or False");
}

const std::string& DesignValue::AsIdentifier(std::string_view setting) const {
  if (kind != Kind::Identifier) WrongKind(setting, "a name");
  return text;
}

const std::vector<std::string>& DesignValue::AsLines(std::string_view setting) const {
  // Lines and sets both keep their items in `lines`.
  if (kind != Kind::Lines && kind != Kind::Set) WrongKind(setting, "a list");
  return lines;
}

}  // namespace platform
