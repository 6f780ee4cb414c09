/*
 * Prepares a contract's paragraph texts and its picture name for display.
 */
#include "profile/Contract.h"

#include "app/TextUtils.h"
#include "engine/Platform.h"
#include "profile/CatalogFiles.h"

void Contract::cleanStringsForDisplay() {
    for (std::string* text : {&description, &text4, &text9, &text10}) replaceSlashNWithNewLines(*text);
}

std::string Contract::getImageFileName() const {
    // An empty name fails this test as well, but is passed over without a warning.
    if (CatalogFiles::isBareFileName(image)) return image;
    if (!image.empty())
        engine::platform::logf(engine::platform::LogLevel::Warn, "Contract",
                               "contract %d: image \"%s\" is not a bare file name; not shown", id, image.c_str());
    return std::string();
}
