#include "skin/skin_layers.h"

#include <string>

#include "store/builtin_skins.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "store/settings.h"

void loadSkinLayers()
{
    putPicture(BASE_LAYER, loadPicture(layerFilePath(settings.skin, 1)));
    putPicture(GLOSS_LAYER, loadPicture(layerFilePath(settings.skin, 2)));
    putPicture(EMPTY_LAYER, loadPicture(layerFilePath(settings.skin, 3)));
}

void loadBuiltinSkinLayers()
{
    putPicture(BASE_LAYER, decodePng(std::string(builtinSkinPng(1, 1))));
    putPicture(GLOSS_LAYER, decodePng(std::string(builtinSkinPng(1, 2))));
    putPicture(EMPTY_LAYER, decodePng(std::string(builtinSkinPng(1, 3))));
}
