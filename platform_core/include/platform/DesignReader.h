// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Reads a window's design: a readable text that lists the root's settings and then its
// components, each with its settings and nested components, in creation order.
//
// The format (UTF-8; '#' starts a comment line, or a comment after a statement):
//
//   Form1: TForm1                      # the root: "Name: Class" at indentation 0
//     Caption = 'Form1'                # a setting: "Path = value", indented under its owner
//     Font.Name = 'MS Sans Serif'      # paths may have parts and indexes: Columns[0].FieldName
//     OnCreate = FormCreate
//     ADOQuery1: TADOQuery             # a component: "Name: Class", indented under its parent
//       SQL = ('Select *'              # a list of texts, may run over several lines
//              'from product100')
//       ADOQuery1product_no: TWideStringField
//         Size = 12
//
// Values: 'text' (a quote inside is written ''), integers (-11, +5, 42), names (True,
// False, clBtnFace, DataSource1), lists of texts ('a' 'b'), sets [fsBold, fsItalic] or [].
// Indentation is by spaces; all lines directly under a component share one indentation; the
// settings of a component come before its nested components.
//
// Usage (the main window's constructor):
//   std::vector<TComponent*> loadOrder = platform::ReadDesign(text, *this, classes);
//   ... scale ...; for (TComponent* c : loadOrder) c->Loaded();
#pragma once

#include <string_view>
#include <vector>

#include "platform/ClassRegistry.h"
#include "platform/TComponent.h"

namespace platform {

// Reads `text` into `root`, which the caller has created and whose ClassName() must equal the
// root's class in the design (letter case ignored).
//
// Order: the whole text is parsed and checked first (syntax, registered classes, unique
// names); nothing is created when that fails. Then:
//  1. The root gets its name and enters the reading state; its settings are applied in order.
//  2. Each component, in design order (depth first): it is created by its class's factory
//     with the root as owner, gets its name, enters the reading state, receives its settings
//     in order, then its nested components are read the same way; then it is handed to the
//     component it is nested under (the root for a top-level one) with ReadChild, and leaves
//     the reading state.
//  3. The root leaves the reading state; ResolveReferences(root) runs on the root and then on
//     every component in creation order.
// Returns the order of the loaded steps: the root, then each component after its own nested
// components, in creation order. Loaded() is not called here.
//
// Failure: EReadError "Design line <n>: <detail>" for the text and for an EReadError of a
// component's setting, ReadChild or references (the line of that setting or component).
// Other errors (a factory that cannot create its component) pass unchanged. Components
// created before a failure stay owned by the root, which destroys them.
std::vector<TComponent*> ReadDesign(std::string_view text, TComponent& root,
                                    const ClassRegistry& classes);

}  // namespace platform
