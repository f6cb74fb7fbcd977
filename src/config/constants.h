#pragma once

#include "platform/front_app.h"

#include <QStringList>
#include <QStringView>

#include <mutex>
#include <span>
#include <string_view>
#include <unordered_set>

namespace config::constants {

// A read-only set of lower-case string literals, built from its fixed array on first use
// (thread-safe) and kept until the process ends. Membership is exact and case-sensitive.
class LiteralSet {
public:
    explicit LiteralSet(std::span<const std::string_view> entries) : m_entries(entries) {}

    bool contains(std::string_view name) const { return set().contains(name); }
    bool contains(QStringView name) const;
    std::size_t size() const { return set().size(); }

    // The entries in declaration order.
    std::span<const std::string_view> entries() const { return m_entries; }

    const std::unordered_set<std::string_view>& set() const;

private:
    std::span<const std::string_view> m_entries;
    mutable std::once_flag m_once;
    mutable std::unordered_set<std::string_view> m_set;
};

extern const LiteralSet ALLOWED_APPS;
extern const LiteralSet BROWSER_APPS;
extern const LiteralSet EDUCATIONAL_DOMAINS;

// Applications that count as focus on Linux only, having no entry of ALLOWED_APPS to stand for
// (the document viewers, LibreOffice's own window): their names as list_names gives them.
extern const LiteralSet LINUX_FOCUS_APPS;
// Study tools that count as focus on both systems beside ALLOWED_APPS (Anki, Zotero, GeoGebra,
// RStudio, Xournal++, JupyterLab's desktop application, calibre's viewer).
extern const LiteralSet STUDY_TOOL_APPS;

// The entries of ALLOWED_APPS, BROWSER_APPS and LINUX_FOCUS_APPS that an application named `name`
// (lower case) on `system` stands for: "code" on Linux is "visual studio code", "chromium" is
// "google chrome" (a browser of its family, read the same way). Empty where the name is the
// entry's own or none, and for every name on macOS, whose names the entries are.
QStringList list_names(QStringView name, platform::NameSystem system);

// True when the address's site is an entry of EDUCATIONAL_DOMAINS or below one, at a label
// boundary ("box.com" holds "app.box.com", not "xbox.com"), hosts compared as page_key.h says;
// for an entry with a path, the address's path also starts with the entry's, a whole segment
// at a time. A "view-source:" or "blob:" address is judged by the address inside it.
bool is_educational_url(QStringView url);

} // namespace config::constants
