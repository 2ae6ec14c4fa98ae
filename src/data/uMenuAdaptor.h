// What the users module sees of a program's main menu: each entry's component name,
// caption and sub-entries, so the menu catalogue is written without the window class.
#pragma once

#include <QString>

// One entry of a menu. The main menu itself is an entry whose sub-entries are the
// top-level items. A separator has the caption "-".
class IMenuItem {
public:
    virtual ~IMenuItem() = default;
    // The entry's component name (the object name of the window's menu item).
    virtual QString Name() const = 0;
    // The caption as written, "&" marks included.
    virtual QString Caption() const = 0;
    virtual int Count() const = 0;
    // Sub-entry `index` (0 to Count() - 1), in menu order.
    virtual const IMenuItem& Items(int index) const = 0;
};
