// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Part records for the reactive and junction models, built from values, and
// readers over saved model states.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Simulator/CapacitorModel.h"
#include "Ruvuzivi/Simulator/DiodeModel.h"
#include "Ruvuzivi/Simulator/InductorModel.h"
#include "Ruvuzivi/Simulator/JFETModel.h"
#include "Support/Netlist.h"

namespace records {

// Encodes numeric values into the byte records that the model constructors read, and wraps saved
// bytes in readers. The two field encoders turn single values into bytes, Join strings them
// together in argument order, and each factory passes the joined bytes to a model constructor. The
// reader overloads all end in the pointer-and-size one. Field order within a factory is therefore
// the record layout, and 16-bit fields go low byte first.
inline std::vector<uint8_t> Int16(int16_t value)
{
    // The bytes of a negative value follow its two's complement form: -1 gives FF FF, while 3
    // gives 03 00.
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

inline std::vector<uint8_t> Value(double v) { return testsupport::PartValueBytes(v); }

inline std::unique_ptr<CapacitorModel> Capacitor(double farads, double initialVoltage = 0, int16_t kind = 0,
                                                 double rated = 0, double delay = 0)
{
    // The kind sits second in the record although it is the third parameter, and the initial
    // voltage travels beside the record, not in it. The joined bytes are a temporary that lives
    // only until this full expression ends, so they are valid just for the constructor call.
    return std::make_unique<CapacitorModel>(Join({Value(farads), Int16(kind), Value(rated), Value(delay)}).data(),
                                            initialVoltage);
}

inline std::unique_ptr<InductorModel> Inductor(double henries, double initialCurrent = 0)
{
    return std::make_unique<InductorModel>(Value(henries).data(), initialCurrent);
}

inline std::unique_ptr<DiodeModel> Diode(double seriesOhms = 0, double reverseLimit = -1000, double maxCurrent = 1000,
                                         double timeLimit = 1)
{
    return std::make_unique<DiodeModel>(
        Join({Value(seriesOhms), Value(reverseLimit), Value(maxCurrent), Value(timeLimit)}).data());
}

inline std::unique_ptr<JFETModel> Jfet(int16_t channel = 1, double drainOhms = 0, double sourceOhms = 0)
{
    return std::make_unique<JFETModel>(Join({Int16(channel), Value(drainOhms), Value(sourceOhms)}).data());
}

// A reader over a copy of the bytes: the reader owns and frees its block, so
// it is given one from malloc.
inline DataReader ReaderOver(const uint8_t* data, size_t size, int16_t swap)
{
    return DataReader::OverCopy(data, static_cast<int32_t>(size), swap);
}

inline DataReader ReaderOver(const std::vector<uint8_t>& bytes, int16_t swap)
{
    return ReaderOver(bytes.data(), bytes.size(), swap);
}

inline DataReader ReaderOver(const DataWriter& writer, int16_t swap)
{
    return ReaderOver(writer.Data(), static_cast<size_t>(writer.Size()), swap);
}

} // namespace records
