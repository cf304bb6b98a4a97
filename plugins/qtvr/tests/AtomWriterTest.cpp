#include "plugins/qtvr/AtomWriter.h"

#include <gtest/gtest.h>

using Qtvr::CAtomWriter;
using Qtvr::Fourcc;

TEST(AtomWriter, ContainerCountsChildrenAndSizesQtAtoms)
{
    CAtomWriter w;
    w.BeginContainer();
    w.BeginQt(Fourcc("imgp"), 1);
    const uint8_t data[] = {1, 2, 3};
    w.QtLeaf(Fourcc("impn"), 1, data);
    w.QtLeaf(Fourcc("impn"), 2, data);
    w.EndQt();
    w.EndContainer();
    const std::vector<uint8_t> expected = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                   // container header
        0, 0, 0, 0x56, 's', 'e', 'a', 'n', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, // root: 86 bytes, 1 child
        0, 0, 0, 0x42, 'i', 'm', 'g', 'p', 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, // 66 bytes, 2 children
        0, 0, 0, 23, 'i', 'm', 'p', 'n', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
        0, 0, 0, 23, 'i', 'm', 'p', 'n', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
    };
    EXPECT_EQ(w.Bytes(), expected);
}
