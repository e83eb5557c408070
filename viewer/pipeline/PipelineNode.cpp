/*
 * Stores and finds one worksheet's segments by exact key.
 */
#include "viewer/pipeline/PipelineNode.h"

PipeSegment* PipelineNode::FindSegment(const std::wstring& key) const {
    const auto found = m_segments.find(key);
    return found == m_segments.end() ? nullptr : found->second.get();
}

bool PipelineNode::AddSegment(std::unique_ptr<PipeSegment> segment) {
    // Taken first, because moving the segment leaves the pointer null.
    std::wstring key = segment->Key();
    return m_segments.emplace(std::move(key), std::move(segment)).second;
}
