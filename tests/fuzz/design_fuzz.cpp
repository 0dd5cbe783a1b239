// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The design reader: any text is read into harmless components or fails with the reader's
// EReadError ("Design line <n>: <what>"), or with the error of a class whose factory fails,
// passed on as it is; never with another error or a crash. Whatever was created is destroyed
// by the root. The classes are registered under the names the main window's design uses, so
// its real design is a seed.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/DesignReader.h"
#include "platform/Exceptions.h"

namespace {

// Accepts every setting; holds nested components.
class Item : public platform::TComponent {
 public:
  Item(platform::TComponent* owner, const char* className)
      : TComponent(owner), className_(className) {}
  const char* ClassName() const override { return className_; }
  void SetSetting(std::string_view, const platform::DesignValue&) override {}
  void ReadChild(platform::TComponent&) override {}

 private:
  const char* className_;
};

// Refuses every setting and every nested component, as a component does by default.
class Strict : public platform::TComponent {
 public:
  using TComponent::TComponent;
  const char* ClassName() const override { return "TStrict"; }
};

const platform::ClassRegistry& Classes() {
  static const platform::ClassRegistry classes = [] {
    platform::ClassRegistry registry;
    for (const char* name : {"TDBGrid", "TADOConnection", "TADOQuery", "TWideStringField",
                             "TIntegerField", "TStringField", "TDataSource", "TItem"}) {
      registry.Add(name, [name](platform::TComponent& owner) -> platform::TComponent* {
        return new Item(&owner, name);
      });
    }
    registry.Add<Strict>("TStrict");
    // A class that cannot be made, as when its library is missing.
    registry.Add("TBroken", [](platform::TComponent&) -> platform::TComponent* {
      throw platform::EOleSysError("Class not registered");
    });
    return registry;
  }();
  return classes;
}

// "Design line <n>: <what>", with a line number and something said.
bool IsReadErrorMessage(const std::string& message) {
  const std::string_view prefix = "Design line ";
  if (message.rfind(prefix, 0) != 0) return false;
  std::size_t at = prefix.size();
  const std::size_t digits = at;
  while (at < message.size() && std::isdigit(static_cast<unsigned char>(message[at]))) ++at;
  return at > digits && message[digits] != '0' && message.compare(at, 2, ": ") == 0 &&
         message.size() > at + 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Item root(nullptr, "TForm1");
  try {
    const std::vector<platform::TComponent*> order = platform::ReadDesign(text, root, Classes());
    for (platform::TComponent* component : order) component->Loaded();
  } catch (const platform::EReadError& error) {
    if (!IsReadErrorMessage(error.Message())) std::abort();
  } catch (const platform::EOleSysError& error) {
    if (error.Message() != "Class not registered") std::abort();
  }
  return 0;
}
