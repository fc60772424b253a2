#include "store/data_folder.h"

#include <optional>

#include "platform/files.h"
#include "platform/ui.h"
#include "store/builtin_skins.h"
#include "store/paths.h"
#include "store/picture_files.h"

namespace {
constexpr std::size_t MAX_PATH_LENGTH = 260;
}

bool folderExists(const std::string& folder)
{
    std::string pattern = folder.substr(0, MAX_PATH_LENGTH);
    // An empty path lists the current folder.
    if (!pattern.empty() && pattern.back() != '\\')
        pattern += '\\';
    pattern += "*.*";
    const ListResult result = listFolder(pattern, nullptr);
    return result == ListResult::Listed || result == ListResult::NothingFound;
}

bool createFolder(const std::string& folder)
{
    std::string path = folder.substr(0, MAX_PATH_LENGTH);
    while (!path.empty() && (path.back() == ' ' || path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return createDirectory(path);
}

// Writes the three built-in pictures of one skin to the skins folder,
// through the encoder; the layer numbers are left alone.
static void installSkin(int skin)
{
    const std::string name = "skin" + std::to_string(skin);
    for (int layer = 1; layer <= 3; ++layer)
        if (const std::optional<Picture> picture = decodePng(std::string(builtinSkinPng(skin, layer))))
            savePicture(*picture, layerFilePath(name, layer));
}

void reportNoDataFolder()
{
    messageBox("Error",
               "Das Programm hat keine Rechte Informationen auf dem Computer zu speichern. "
               "Dies ist aber notwendig f\xFCr den Betrieb!",
               false);
}

bool prepareDataFolder()
{
    if (folderExists(dataFolderPath()))
        return true;
    if (!createFolder(dataFolderPath())) {
        reportNoDataFolder();
        return false;
    }
    createFolder(skinsFolderPath());
    installSkin(2);
    installSkin(1);
    return true;
}

void ensureDataFolder()
{
    if (!folderExists(dataFolderPath()))
        createFolder(dataFolderPath());
}
