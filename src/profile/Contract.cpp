#include "profile/Contract.h"

#include "engine/Platform.h"
#include "profile/CatalogFiles.h"

void Contract::cleanStringsForDisplay() {
    description = replaceSlashNWithNewLines(description);
    text4 = replaceSlashNWithNewLines(text4);
    text9 = replaceSlashNWithNewLines(text9);
    text10 = replaceSlashNWithNewLines(text10);
}

std::string Contract::getImageFileName() const {
    if (CatalogFiles::isBareFileName(image)) return image;
    if (!image.empty())
        engine::platform::logf(engine::platform::LogLevel::Warn, "Contract",
                               "contract %d: image \"%s\" is not a bare file name; not shown", id, image.c_str());
    return std::string();
}

std::string Contract::replaceSlashNWithNewLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
