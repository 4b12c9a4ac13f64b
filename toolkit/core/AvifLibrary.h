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

// A decoder of the loaded library, destroyed with this object; false when
// the library cannot be loaded or makes none.
class AvifDecoder
{
public:
    AvifDecoder()
        : m_library(avifLibrary())
        , m_decoder(m_library.isValid() ? m_library.decoderCreate() : nullptr)
    { }
    ~AvifDecoder()
    {
        if (m_decoder)
            m_library.decoderDestroy(m_decoder);
    }
    AvifDecoder(const AvifDecoder &) = delete;
    AvifDecoder &operator=(const AvifDecoder &) = delete;

    explicit operator bool() const { return m_decoder != nullptr; }
    avifDecoder *get() const { return m_decoder; }
    const AvifLibrary &library() const { return m_library; }

private:
    const AvifLibrary &m_library;
    avifDecoder *m_decoder;
};

} // namespace Hoverlux
