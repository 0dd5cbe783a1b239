// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DesignReader.h"

#include <cassert>
#include <unordered_map>

#include "DesignParser_p.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform {
namespace {

// Runs `action`; an EReadError it throws is given the design line.
template <class Action>
void AtLine(int line, Action&& action) {
  // Only EReadError gets the line; other exceptions pass unchanged. The calls to ReadComponent
  // stay outside AtLine, so nesting does not add a line per level.
  try {
    action();
  } catch (const EReadError& error) {
    ThrowDesignError(line, error.Message());
  }
}

// Keeps a component in the reading state for the lifetime of the scope.
class ReadingScope {
 public:
  explicit ReadingScope(TComponent& component) : component_(component) {
    component_.SetReading(true);
  }
  // Runs during unwinding too, so a failed read does not leave the component in the reading state.
  ~ReadingScope() { component_.SetReading(false); }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  TComponent& component_;
};

// Every class registered, every name used once (letter case ignored); `seen` maps folded
// names to the line that introduced them.
void CheckNames(const DesignNode& node, const ClassRegistry& classes,
                std::unordered_map<std::string, int>& seen) {
  // Walks the whole tree before a component is created. The root's own class is not looked up
  // here.
  for (const DesignNode& child : node.children) {
    if (!classes.Find(child.className))
      ThrowDesignError(child.line, Format("the class %s is not registered (component %s)",
                                          child.className.c_str(), child.name.c_str()));
    // emplace leaves an existing entry alone, so `it` still holds the line of the first use.
    const auto [it, added] = seen.emplace(FoldCase(child.name), child.line);
    if (!added)
      ThrowDesignError(child.line, Format("a component named %s already exists (line %d)",
                                          child.name.c_str(), it->second));
    CheckNames(child, classes, seen);
  }
}

// Builds the components of a tree that CheckNames has accepted; used for one read.
class Reader {
 public:
  Reader(TComponent& root, const ClassRegistry& classes) : root_(root), classes_(classes) {}

  std::vector<TComponent*> Read(const DesignNode& design) {
    root_.SetName(design.name);
    {
      ReadingScope reading(root_);
      ApplySettings(root_, design);
      for (const DesignNode& child : design.children) ReadComponent(child, root_);
    }
    // References wait until all components exist and have left the reading state, so one can refer
    // to another further down the design.
    AtLine(design.line, [&] { root_.ResolveReferences(root_); });
    // Not a structured binding: clang before 16, which builds the fuzz targets, cannot
    // capture one in a lambda.
    for (const auto& entry : created_)
      AtLine(entry.second, [&] { entry.first->ResolveReferences(root_); });
    // The root comes first, then children before their parents: a root R with A (holding B) and C
    // gives R, B, A, C.
    loadOrder_.insert(loadOrder_.begin(), &root_);
    return loadOrder_;
  }

 private:
  void ApplySettings(TComponent& component, const DesignNode& node) {
    for (const DesignSetting& setting : node.settings)
      AtLine(setting.line, [&] { component.SetSetting(setting.name, setting.value); });
  }

  void ReadComponent(const DesignNode& node, TComponent& parent) {
    // CheckNames found this class, so the pointer is not null. The root owns components at every
    // depth; nesting shows only in ReadChild.
    TComponent* component = (*classes_.Find(node.className))(root_);
    assert(component && component->Owner() == &root_ &&
           "a class factory must create its component with the given owner");
    created_.emplace_back(component, node.line);
    component->SetName(node.name);
    // Lasts to the end of the function, so the component is still reading when its parent receives
    // it.
    ReadingScope reading(*component);
    ApplySettings(*component, node);
    for (const DesignNode& child : node.children) ReadComponent(child, *component);
    // Comes after the component's settings and children, so the parent gets it complete.
    AtLine(node.line, [&] { parent.ReadChild(*component); });
    loadOrder_.push_back(component);
  }

  TComponent& root_;
  const ClassRegistry& classes_;
  // Creation order, parents before children, with the design line for errors.
  std::vector<std::pair<TComponent*, int>> created_;
  std::vector<TComponent*> loadOrder_;
};

}  // namespace

std::vector<TComponent*> ReadDesign(std::string_view text, TComponent& root,
                                    const ClassRegistry& classes) {
  const DesignNode design = ParseDesign(text);
  if (!SameText(design.className, root.ClassName()))
    ThrowDesignError(design.line, Format("the design describes a %s, but the root is a %s",
                                         design.className.c_str(), root.ClassName()));
  // Seeded with the root's name, so a nested component cannot reuse it.
  std::unordered_map<std::string, int> seen{{FoldCase(design.name), design.line}};
  CheckNames(design, classes, seen);
  return Reader(root, classes).Read(design);
}

}  // namespace platform
