/*
 * Connects libjpeg's callbacks to the program's Errors and Decompressor. Fatal errors and the
 * program's own limits both longjmp back to the caller's setjmp on errors.back with a message,
 * while warnings are only counted. The Decompressor installs a progress hook that caps the scans,
 * and marker processors that count COM and APP1 to APP15 markers, leaving APP14 to libjpeg and
 * keeping APP2 payloads when keepIcc is set. Each callback finds its Decompressor through
 * info.client_data. coefficientBytes lets a caller check the whole-picture buffer size before
 * decoding.
 */
#include "platform/jpeg/jpegcoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace jpeg {

namespace {

void jumpBack(j_common_ptr info) {
    auto* errors = reinterpret_cast<Errors*>(info->err);
    // The text is formatted while info is still intact; the jump then leaves libjpeg for good,
    // since error_exit must not return.
    errors->pub.format_message(info, errors->message);
    std::longjmp(errors->back, 1);
}

void noteWarning(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<Errors*>(info->err);
    // libjpeg passes -1 for warnings and higher levels for trace messages; only warnings are
    // counted, and a premature end of data only sets truncated, so decoding goes on.
    if (level < 0) {
        if (errors->pub.msg_code == JWRN_JPEG_EOF) {
            errors->truncated = true;
        }
        ++errors->pub.num_warnings;
    }
}

void quiet(j_common_ptr) {}

// Fails the call in progress with the program's own text.
[[noreturn]] void refuse(j_common_ptr info, const char* text) {
    auto* errors = reinterpret_cast<Errors*>(info->err);
    // The "%s" format copies the text as is, cut to the buffer's size.
    std::snprintf(errors->message, sizeof errors->message, "%s", text);
    errors->refused = true;
    std::longjmp(errors->back, 1);
}

void countScans(j_common_ptr info) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    // input_scan_number rises as a progressive photo's scans are read; the 101st scan fails the
    // call.
    if (d->input_scan_number > kMaxScans) {
        refuse(info, "в снимке слишком много проходов (сканов)");
    }
}

Decompressor& owner(j_decompress_ptr info) {
    return *static_cast<Decompressor*>(info->client_data);
}

// Skips a comment or application marker as libjpeg would, counting it.
boolean skipCounted(j_decompress_ptr info) {
    // The count is taken before anything is read, so even markers without a body use up the limit;
    // COM and the skipped APPn markers share one counter.
    if (++owner(info).markers > kMaxMarkers) {
        refuse(reinterpret_cast<j_common_ptr>(info), "в снимке слишком много служебных меток");
    }
    jpeg_source_mgr* source = info->src;
    // The marker's length: two bytes, counting themselves.
    long length = 0;
    for (int i = 0; i < 2; ++i) {
        // Returning FALSE passes on a source with no more data to libjpeg, as a marker processor
        // reports it.
        if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(info)) {
            return FALSE;
        }
        length = (length << 8) | *source->next_input_byte++;
        --source->bytes_in_buffer;
    }
    // A length of 2 or less leaves no body to skip.
    if (length > 2) {
        (*source->skip_input_data)(info, length - 2);
    }
    return TRUE;
}

// Reads n bytes of the marker being processed; false when the source has none.
bool readBytes(j_decompress_ptr info, unsigned char* into, long n) {
    jpeg_source_mgr* source = info->src;
    // Loops because the source buffer may hold fewer than n bytes at a time.
    while (n > 0) {
        if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(info)) {
            return false;
        }
        const long take = std::min<long>(n, static_cast<long>(source->bytes_in_buffer));
        std::memcpy(into, source->next_input_byte, static_cast<size_t>(take));
        source->next_input_byte += take;
        source->bytes_in_buffer -= static_cast<size_t>(take);
        into += take;
        n -= take;
    }
    return true;
}

// An APP2 marker, counted: kept when it may be a piece of an ICC profile and the owner
// asked for them, otherwise skipped. What is read goes straight into the owner, so
// that nothing here needs releasing if libjpeg jumps back.
boolean readApp2(j_decompress_ptr info) {
    Decompressor& d = owner(info);
    if (!d.keepIcc) {
        return skipCounted(info);
    }
    if (++d.markers > kMaxMarkers) {
        refuse(reinterpret_cast<j_common_ptr>(info), "в снимке слишком много служебных меток");
    }
    unsigned char length[2];
    if (!readBytes(info, length, 2)) {
        return FALSE;
    }
    // Bytes 0x01 0x00 give 256 - 2 = 254 bytes of payload.
    const long payload = ((long{length[0]} << 8) | length[1]) - 2;
    if (payload <= 0) {
        return TRUE;
    }
    // A segment that would pass the cap drops all the kept segments and is skipped unread;
    // iccTooLarge tells the caller.
    if (d.iccBytes + payload > kMaxIccBytes) {
        d.iccTooLarge = true;
        d.iccSegments.clear();
        (*info->src->skip_input_data)(info, payload);
        return TRUE;
    }
    d.iccBytes += payload;
    d.iccSegments.emplace_back(static_cast<size_t>(payload));
    return readBytes(info, d.iccSegments.back().data(), payload) ? TRUE : FALSE;
}

}  // namespace

void useErrors(Errors& errors) {
    // jpeg_std_error fills in libjpeg's defaults before the three callbacks are replaced; the
    // flags and message are cleared for the new coder.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpBack;
    errors.pub.emit_message = noteWarning;
    errors.pub.output_message = quiet;
    errors.message[0] = '\0';
    errors.refused = false;
    errors.truncated = false;
}

Decompressor::Decompressor() {
    useErrors(errors);
    // err must be set before jpeg_create_decompress, which can report its own failure through it.
    info.err = &errors.pub;
    jpeg_create_decompress(&info);
    info.client_data = this;
    // mem exists only once the decompressor is created, so the memory cap has to come after it.
    info.mem->max_memory_to_use = kMaxDecodeMemory;
    progress.progress_monitor = countScans;
    info.progress = &progress;
    jpeg_set_marker_processor(&info, JPEG_COM, skipCounted);
    // APP0 and APP14 (JFIF, Adobe) are libjpeg's own: it reads them.
    for (int app = 1; app < 16; ++app) {
        if (app != 14) {
            jpeg_set_marker_processor(&info, JPEG_APP0 + app, app == 2 ? readApp2 : skipCounted);
        }
    }
}

double coefficientBytes(const jpeg_decompress_struct& info) {
    // A baseline picture is decoded without a whole-picture buffer.
    if (!info.progressive_mode && !info.buffered_image) {
        return 0;
    }
    double bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        // Each component's size in 8×8 blocks, rounded up. For a 4000×3000 4:2:0 picture, Y has
        // 500×375 blocks and Cb and Cr each 250×188; at 64 coefficients of 2 bytes that gives
        // 24,000,000 + 2 × 6,016,000 = 36,032,000 bytes.
        const double across = std::ceil(static_cast<double>(info.image_width) *
                                        component.h_samp_factor / info.max_h_samp_factor / 8.0);
        const double down = std::ceil(static_cast<double>(info.image_height) *
                                      component.v_samp_factor / info.max_v_samp_factor / 8.0);
        bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

Decompressor::~Decompressor() {
    // Releases every pool libjpeg allocated for this decompressor.
    jpeg_destroy_decompress(&info);
}

Compressor::Compressor() {
    useErrors(errors);
    info.err = &errors.pub;
    jpeg_create_compress(&info);
    // Attached after jpeg_create_compress, which clears the struct's fields other than err and
    // client_data.
    destination.attach(info);
}

Compressor::~Compressor() {
    jpeg_destroy_compress(&info);
}

}  // namespace jpeg
