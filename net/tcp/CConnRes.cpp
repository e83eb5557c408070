/*
 * Lends slot numbers last in, first out, taking the pool's lock in each call. Slots are stored as
 * single bytes, so they must lie in 0-255; a slot added twice would be lent twice.
 */
#include "net/tcp/CConnRes.h"

#include <algorithm>

void CConnRes::AddRes(int slot) {
    CThreadGuard guard(&m_lock);
    m_free.push_back(static_cast<unsigned char>(slot));
}

int CConnRes::GetRes() {
    CThreadGuard guard(&m_lock);
    if (m_free.empty()) return -1;
    int slot = m_free.back();
    m_free.pop_back();
    return slot;
}

void CConnRes::PutRes(int slot) { AddRes(slot); }

int CConnRes::GetResCount() {
    CThreadGuard guard(&m_lock);
    return static_cast<int>(m_free.size());
}

bool CConnRes::HasRes(int slot) {
    CThreadGuard guard(&m_lock);
    return std::find(m_free.begin(), m_free.end(), static_cast<unsigned char>(slot)) != m_free.end();
}
