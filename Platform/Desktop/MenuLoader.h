#pragma once

#include "Error.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

class Menu;

// Builds menus from a property-list description, the way a window layout file would:
//
//   { "Title": "Main Menu", "Items": [ item, ... ] }
//   item: { "Title": "Capture Frame", "Action": "captureButtonPressed:", "Tag": 4001,
//           "Identifier": "MovieMenu", "Items": [ ... ] }   (Items: the item opens a submenu)
//         { "Separator": true, "Identifier": "..." }
//
// "Identifier" becomes the object name of the item (and of its submenu), so that code can
// find the menus and items it adjusts. Unknown keys are ignored.
class MenuLoader {
public:
    // Null, with an error, when the description is not a dictionary of that form.
    static std::unique_ptr<Menu> menuFromPropertyList(const QVariant& description, Error* error = nullptr);
    // Reads the description from a property-list file.
    static std::unique_ptr<Menu> menuFromFile(const QString& path, Error* error = nullptr);
};

} // namespace platform
