/*
 * Holds the three layer pictures in a fixed array indexed by their numbers, and every other
 * picture in a map keyed by handles counted up from 3. pictureOf and releasePicture choose the
 * store by the range of the number. Negative markers fall through to the map, where they match
 * nothing.
 */
#include "store/picture_handles.h"

#include <unordered_map>
#include <utility>

namespace {
std::optional<Picture> layers[3];
std::unordered_map<int, Picture> keptPictures;
// Starts at 3 so that no handle equals a layer number.
int nextHandle = 3;
}

void putPicture(int number, std::optional<Picture> picture)
{
    if (number >= 0 && number < 3)
        layers[number] = std::move(picture);
}

int keepPicture(Picture picture)
{
    int handle = nextHandle++;
    keptPictures.emplace(handle, std::move(picture));
    return handle;
}

Picture* pictureOf(int handle)
{
    if (handle >= 0 && handle < 3)
        return layers[handle] ? &*layers[handle] : nullptr;
    auto it = keptPictures.find(handle);
    return it == keptPictures.end() ? nullptr : &it->second;
}

void releasePicture(int handle)
{
    if (handle >= 0 && handle < 3)
        layers[handle].reset();
    else
        keptPictures.erase(handle);
}

void releaseAllPictures()
{
    for (auto& layer : layers)
        layer.reset();
    keptPictures.clear();
}
