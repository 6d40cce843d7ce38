#pragma once
// The six values of the information box, read from the settings package of the e-book's own file.
// Texts are UTF-8 bytes.
#include <functional>
#include <string>

namespace viewer {

struct AboutFields {
    std::string title;   // info(0)
    std::string ebookId; // info(1)
    std::string author;  // info(2)
    std::string date;    // txtDate
    std::string comment; // info(3)
    std::string version; // info(5)
};

// Reads the package of `ownFile` (yielding once between reading its start and seeking there) and fills
// the fields, each from its setting or its default. Never fails: a missing or damaged package, or one
// whose settings do not match their digest, gives every default. `major`/`minor` make the default
// version.
AboutFields ReadAboutFields(const std::string& ownFile, const std::function<void()>& yield, int major,
                            int minor, const std::string& makerAddress);

} // namespace viewer
