/*
 * Allocates a zeroed block once and frees it with the object.
 */
#include "collab/common/CAutoBuf.h"

CAutoBuf::CAutoBuf(uint32_t size) {
    if (size == 0) return;
    m_pData = new unsigned char[size]();
    m_nSize = size;
}

CAutoBuf::~CAutoBuf() { delete[] m_pData; }
