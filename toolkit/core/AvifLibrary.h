#pragma once

#include <avif/avif.h>

namespace Hoverlux {

// libavif and the codecs it links, loaded at the first AVIF picture rather
// than by every start: linked, they are some twenty libraries more. Each
// member is null when the library cannot be loaded.
struct AvifLibrary
{
    decltype(&avifDecoderCreate) decoderCreate = nullptr;
    decltype(&avifDecoderSetIOMemory) decoderSetIOMemory = nullptr;
    decltype(&avifDecoderSetIOFile) decoderSetIOFile = nullptr;
    decltype(&avifDecoderParse) decoderParse = nullptr;
    decltype(&avifDecoderNextImage) decoderNextImage = nullptr;
    decltype(&avifDecoderDestroy) decoderDestroy = nullptr;
    decltype(&avifRGBImageSetDefaults) rgbImageSetDefaults = nullptr;
    decltype(&avifImageYUVToRGB) imageYUVToRGB = nullptr;

    bool isValid() const
    {
        return decoderCreate && decoderSetIOMemory && decoderSetIOFile && decoderParse && decoderNextImage
            && decoderDestroy && rgbImageSetDefaults && imageYUVToRGB;
    }
};

// Loaded once, at the first call.
const AvifLibrary &avifLibrary();

} // namespace Hoverlux
