import QtQuick
import QtTest
import Tovel
import "qrc:/qt/qml/Tovel/components/timeline/TimelineMath.js" as TimelineMath

// The places a timeline row's clip model gives the items of its clips and joints over zoom and
// scroll steps, the row leaving the view's height and edits: after every step an item near the view
// holds what a layout from scratch gives it, and an item that was and stays away from the view
// heard nothing of the step. And the neighbours it gives each clip over edits: the gaps beyond
// both edges and the clip that continues it, as the timeline's own rules find them, told only to
// the clips whose neighbours changed.
Item {
    id: root

    TimelineRowClips {
        id: rowModel
        viewMargin: 100
        itemInset: 1.5
        itemMinWidth: 6
    }

    Repeater {
        id: items
        model: rowModel
        delegate: Item {
            required property int index
            required property bool rowNearView
            required property real rowX
            required property real rowWidth
            required property real rowPps
            required property real rowViewX
            required property real rowViewW
            required property bool jointNearView
            required property real jointX
            required property real jointWidth
            required property real jointPps
            required property real rowLeftGap
            required property real rowRightGap
            required property int jointPartner
            required property var jointPartnerClip
            property int heard: 0
            property int heardNeighbours: 0
            onRowLeftGapChanged: ++heardNeighbours
            onRowRightGapChanged: ++heardNeighbours
            onJointPartnerChanged: ++heardNeighbours
            onJointPartnerClipChanged: ++heardNeighbours
            onRowNearViewChanged: ++heard
            onRowXChanged: ++heard
            onRowWidthChanged: ++heard
            onRowPpsChanged: ++heard
            onRowViewXChanged: ++heard
            onJointXChanged: ++heard
            onJointWidthChanged: ++heard
        }
    }

    TestCase {
        name: "TimelineRowClips"

        // Twenty two-second clips meeting end to end; the joint region of each is the quarter
        // second on either side of its end.
        function clipsOf(moves) {
            const clips = []
            for (let i = 0; i < 20; ++i)
                clips.push({ id: "c" + i, start: i * 2, duration: 2 })
            for (const m of moves || [])
                clips[m.index] = { id: clips[m.index].id, start: m.start, duration: m.duration }
            return clips
        }

        function near(x, width, state) {
            if (!state.rowNear)
                return false
            if (!(state.viewWidth > 0))
                return true
            return x + width >= state.viewX - 100 && x <= state.viewX + state.viewWidth + 100
        }

        // The places of clip `i` laid out from scratch; a joint without span is never near the view.
        function expected(clip, state, i) {
            const x = clip.start * state.pps + 1.5
            const width = Math.max(6, clip.duration * state.pps - 3)
            const jointStart = clip.start + clip.duration - 0.25
            const jointX = jointStart * state.pps
            const jointWidth = Math.max(8, 0.5 * state.pps)
            const spanned = (state.spanless || []).indexOf(i) < 0
            return { near: near(x, width, state), x: x, width: width, jointNear: spanned && near(jointX, jointWidth, state),
                     jointX: jointX, jointWidth: jointWidth }
        }

        // The joints named in `spanless` get an empty span, the others their quarter seconds.
        function apply(step, clips) {
            if (step.clips !== undefined)
                rowModel.clips = step.clips
            if (step.clips !== undefined || step.spanless !== undefined) {
                const spanless = step.spanless || []
                for (let i = 0; i < clips.length; ++i) {
                    const c = clips[i]
                    if (spanless.indexOf(i) >= 0)
                        rowModel.setJointSpan(i, 0, 0)
                    else
                        rowModel.setJointSpan(i, c.start + c.duration - 0.25, c.start + c.duration + 0.25)
                }
            }
            for (const key of ["pps", "viewX", "viewWidth", "rowNear"]) {
                if (step[key] === undefined)
                    continue
                const property = { pps: "pixelsPerSecond", viewX: "viewX", viewWidth: "viewWidth", rowNear: "rowNearView" }[key]
                rowModel[property] = step[key]
            }
        }

        function snapshot() {
            const list = []
            for (let i = 0; i < items.count; ++i) {
                const it = items.itemAt(i)
                list.push({ near: it.rowNearView, x: it.rowX, width: it.rowWidth, jointNear: it.jointNearView,
                            jointX: it.jointX, jointWidth: it.jointWidth, heard: it.heard })
            }
            return list
        }

        function test_places_data() {
            const start = { clips: clipsOf(), pps: 50, viewX: 0, viewWidth: 400, rowNear: true }
            return [
                { tag: "zoom in", steps: [start, { pps: 57.5 }] },
                { tag: "zoom in and out again", steps: [start, { pps: 57.5 }, { pps: 50 }] },
                { tag: "zoom out over the whole row", steps: [start, { pps: 8 }], allNear: true },
                { tag: "scroll by a view", steps: [start, { viewX: 400 }, { viewX: 800 }] },
                { tag: "scroll far and back", steps: [start, { viewX: 1500 }, { viewX: 0 }] },
                { tag: "zoomed away from the view, then scrolled to it",
                  steps: [start, { pps: 80 }, { pps: 100 }, { viewX: 2500 }] },
                { tag: "the row leaves the view's height", steps: [start, { rowNear: false }] },
                { tag: "the row comes back at another zoom", steps: [start, { rowNear: false }, { pps: 90 }, { rowNear: true }] },
                { tag: "a clip away from the view moved, then scrolled to",
                  steps: [start, { clips: clipsOf([{ index: 15, start: 31, duration: 1 }]) }, { viewX: 1400 }] },
                { tag: "a clip moved into the view", steps: [start, { clips: clipsOf([{ index: 15, start: 2.5, duration: 1 }]) }] },
                { tag: "no view width: everything near", steps: [start, { viewWidth: 0 }, { pps: 20 }], allNear: true },
                { tag: "joints of no span stay away over zoom and scroll, and come once spanned",
                  steps: [Object.assign({ spanless: [0, 2, 3, 9] }, start), { pps: 57.5 }, { viewX: 300 },
                          { spanless: [] }] }
            ]
        }

        function test_places(data) {
            const state = {}
            let clips = []
            let before = null
            for (let s = 0; s < data.steps.length; ++s) {
                const step = data.steps[s]
                if (step.clips !== undefined)
                    clips = step.clips
                apply(step, clips)
                Object.assign(state, step)
                const now = snapshot()
                compare(now.length, clips.length)
                for (let i = 0; i < clips.length; ++i) {
                    const want = expected(clips[i], state, i)
                    const what = "step " + s + ", clip " + i
                    compare(now[i].near, want.near, what + ": near the view")
                    compare(now[i].jointNear, want.jointNear, what + ": joint near the view")
                    if (want.near) {
                        fuzzyCompare(now[i].x, want.x, 1e-9, what + ": x")
                        fuzzyCompare(now[i].width, want.width, 1e-9, what + ": width")
                        compare(items.itemAt(i).rowPps, state.pps, what + ": scale")
                        compare(items.itemAt(i).rowViewX, state.viewX, what + ": view")
                    }
                    if (want.jointNear) {
                        fuzzyCompare(now[i].jointX, want.jointX, 1e-9, what + ": joint x")
                        fuzzyCompare(now[i].jointWidth, want.jointWidth, 1e-9, what + ": joint width")
                    }
                    // Away before and after a step that changed no clip nor span: nothing was announced.
                    if (before && step.clips === undefined && step.spanless === undefined && !before[i].near && !want.near
                        && !before[i].jointNear && !want.jointNear)
                        compare(now[i].heard, before[i].heard, what + ": away from the view, it heard nothing")
                }
                before = now
            }
            // The cases are of a view that leaves some items away, but for those that show all.
            verify(before.some(b => !b.near) !== (data.allNear === true), "some items are away from the view")
        }
    
        // Clips as [start, duration] with ids by place; `edit` a second list of the same ids.
        function neighbourClips(spans) {
            return spans.map((c, i) => ({ id: c[2] || "n" + i, start: c[0], duration: c[1] }))
        }

        function test_neighbours_data() {
            return [
                { tag: "meeting end to end", spans: [[0, 2], [2, 2], [4, 2]] },
                { tag: "gaps and an overlap", spans: [[0, 2], [3, 1], [3.5, 2], [9, 1]] },
                { tag: "out of order", spans: [[6, 2], [0, 2], [2.0005, 1], [3, 3]] },
                { tag: "equal starts: the lower index continues", spans: [[0, 2], [2, 1], [2, 3], [2, 1]] },
                { tag: "within another and of no length", spans: [[0, 10], [2, 1], [5, 0], [10, 1]] },
                { tag: "beyond the millisecond", spans: [[0, 2], [2.0011, 1]] },
                { tag: "one clip", spans: [[4, 2]] },
                { tag: "a clip moved: only its old and new neighbours hear",
                  spans: [[0, 2], [2, 2], [4, 2], [6, 2], [8, 2], [10, 2]],
                  edit: [[0, 2], [2, 2], [4, 2], [6, 2], [8, 2, "n4"], [13, 2, "n5"]], unchanged: [0, 1, 2] },
                { tag: "a clip removed", spans: [[0, 2], [2, 2], [4, 2], [6, 2]],
                  edit: [[0, 2, "n0"], [2, 2, "n1"], [6, 2, "n3"]], unchanged: [0] }
            ]
        }

        function test_neighbours(data) {
            rowModel.clips = neighbourClips(data.spans)
            let clips = rowModel.clips
            const check = (what) => {
                compare(items.count, clips.length)
                for (let i = 0; i < clips.length; ++i) {
                    const it = items.itemAt(i)
                    compare(it.rowLeftGap, TimelineMath.trimOutsideGap(clips, i, -1), what + " clip " + i + ": left gap")
                    compare(it.rowRightGap, TimelineMath.trimOutsideGap(clips, i, 1), what + " clip " + i + ": right gap")
                    const partner = TimelineMath.partnerIndex(clips, i)
                    compare(it.jointPartner, partner, what + " clip " + i + ": partner")
                    verify(it.jointPartnerClip === (partner >= 0 ? clips[partner] : null), what + " clip " + i + ": partner's clip")
                }
            }
            check("first")
            if (!data.edit)
                return
            const heard = {}
            for (let i = 0; i < items.count; ++i)
                heard[clips[i].id] = items.itemAt(i).heardNeighbours
            // The clips kept keep their objects, as the panel's list keeps them.
            const next = neighbourClips(data.edit).map(c => clips.find(o => o.id === c.id && o.start === c.start
                                                                       && o.duration === c.duration) || c)
            rowModel.clips = next
            clips = next
            check("edited")
            for (const i of data.unchanged)
                compare(items.itemAt(i).heardNeighbours, heard[clips[i].id], "clip " + i + " heard nothing")
        }
    }
}
