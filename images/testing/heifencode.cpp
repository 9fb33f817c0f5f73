// heif-encode IN OUT ORIENTATION [PRIMARIES]: writes the picture IN (any file libvips
// reads) as a HEIC file OUT whose stored picture is turned or mirrored so that, with the
// orientation (an EXIF number: 1 as it is, 2 mirrored, 6 turned 90° clockwise) written as
// the file's own transformation, it shows as IN; with PRIMARIES (an H.273 number: 12 for
// Display P3) its colour description says its numbers are in those primaries with the
// sRGB curve. Debian's heif-enc writes neither, which phones do.
#include <libheif/heif.h>
#include <vips/vips8>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if ((argc != 4 && argc != 5) || VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "usage: heif-encode IN OUT 1|2|6 [PRIMARIES]\n");
        return 2;
    }
    const int orientation = std::atoi(argv[3]);
    vips::VImage in =
        vips::VImage::new_from_file(argv[1]).extract_band(0, vips::VImage::option()->set("n", 3));
    // What the file stores, undone by the orientation when shown.
    const vips::VImage stored = orientation == 6   ? in.rot(VIPS_ANGLE_D270)
                                : orientation == 2 ? in.flip(VIPS_DIRECTION_HORIZONTAL)
                                                   : in;
    const vips::VImage rgb = stored.cast(VIPS_FORMAT_UCHAR).copy_memory();

    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    size_t size = 0;
    const std::unique_ptr<void, decltype(&g_free)> pixels(rgb.write_to_memory(&size), g_free);
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(
            plane + static_cast<size_t>(y) * stride,
            static_cast<const uint8_t*>(pixels.get()) + static_cast<size_t>(y) * rgb.width() * 3,
            static_cast<size_t>(rgb.width()) * 3);
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (argc == 5) {
        heif_nclx_color_profile_set_color_primaries(nclx,
                                                    static_cast<uint16_t>(std::atoi(argv[4])));
        nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
        nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, nclx);
        options->output_nclx_profile = nclx;
        // On by default: no colour description is written at all.
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_error error = heif_context_encode_image(context, image, encoder, options, nullptr);
    if (error.code == heif_error_Ok) {
        error = heif_context_write_to_file(context, argv[2]);
    }
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    if (error.code != heif_error_Ok) {
        std::fprintf(stderr, "heif-encode: %s\n", error.message);
        return 1;
    }
    return 0;
}
