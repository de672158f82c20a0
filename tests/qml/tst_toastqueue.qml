import QtQuick
import QtTest
import Tovel

Item {
    ThemedTestCase {
        name: "ToastQueue"

        function rows() {
            const out = []
            for (let i = 0; i < Toasts.model.count; ++i) {
                const e = Toasts.model.get(i)
                out.push({ toastId: e.toastId, severity: e.severity, message: e.message, repeats: e.repeats,
                           timeout: e.timeout })
            }
            return out
        }

        // Each step is [function, arguments...]; `returns` lists what each step returned (null for
        // none), `rows` the queue afterwards as [toastId, severity, message, repeats, timeout].
        function test_queue_data() {
            return [
                { tag: "an error without a timeout waits for dismissal",
                  steps: [["error", "Export failed"]], returns: [1], rows: [[1, "error", "Export failed", 1, 0]] },
                { tag: "an error with a timeout expires",
                  steps: [["error", "Save failed", 3000]], returns: [1], rows: [[1, "error", "Save failed", 1, 3000]] },
                { tag: "the other severities expire after 5000 ms",
                  steps: [["info", "A"], ["success", "B"], ["warning", "C"]], returns: [1, 2, 3],
                  rows: [[1, "info", "A", 1, 5000], [2, "success", "B", 1, 5000], [3, "warning", "C", 1, 5000]] },
                { tag: "a timeout of 0, negative or given is kept",
                  steps: [["info", "A", 0], ["warning", "B", 1500], ["success", "C", -20]], returns: [1, 2, 3],
                  rows: [[1, "info", "A", 1, 0], [2, "warning", "B", 1, 1500], [3, "success", "C", 1, -20]] },
                { tag: "post stores any severity",
                  steps: [["post", "notice", "A"]], returns: [1], rows: [[1, "notice", "A", 1, 5000]] },
                { tag: "empty and missing messages are refused",
                  steps: [["info", "A"], ["info", ""], ["error", undefined], ["warning", null], ["post", "info"]],
                  returns: [1, -1, -1, -1, -1], rows: [[1, "info", "A", 1, 5000]] },
                { tag: "a repeat merges into the newest entry, its timeout ignored",
                  steps: [["info", "Saved"], ["info", "Saved", 100]], returns: [1, 1], rows: [[1, "info", "Saved", 2, 5000]] },
                { tag: "the same message with another severity is a new entry",
                  steps: [["info", "Saved"], ["success", "Saved"]], returns: [1, 2],
                  rows: [[1, "info", "Saved", 1, 5000], [2, "success", "Saved", 1, 5000]] },
                { tag: "A, B, A gives three entries",
                  steps: [["info", "A"], ["info", "B"], ["info", "A"]], returns: [1, 2, 3],
                  rows: [[1, "info", "A", 1, 5000], [2, "info", "B", 1, 5000], [3, "info", "A", 1, 5000]] },
                { tag: "A, A, A gives one entry",
                  steps: [["warning", "A"], ["warning", "A"], ["warning", "A"]], returns: [1, 1, 1],
                  rows: [[1, "warning", "A", 3, 5000]] },
                { tag: "a fifth entry pushes out the oldest, an unanswered error too",
                  steps: [["error", "E"], ["info", "B"], ["info", "C"], ["info", "D"], ["info", "F"]],
                  returns: [1, 2, 3, 4, 5],
                  rows: [[2, "info", "B", 1, 5000], [3, "info", "C", 1, 5000], [4, "info", "D", 1, 5000], [5, "info", "F", 1, 5000]] },
                { tag: "dismiss removes that entry only",
                  steps: [["info", "A"], ["info", "B"], ["info", "C"], ["dismiss", 2]], returns: [1, 2, 3, null],
                  rows: [[1, "info", "A", 1, 5000], [3, "info", "C", 1, 5000]] },
                { tag: "dismissing an id not queued changes nothing",
                  steps: [["info", "A"], ["dismiss", 7], ["dismiss", "1"], ["dismiss", 1], ["dismiss", 1]],
                  returns: [1, null, null, null, null], rows: [] },
                { tag: "ids are never used twice, also after clear",
                  steps: [["info", "A"], ["info", "B"], ["info", "C"], ["clear"], ["info", "A"]],
                  returns: [1, 2, 3, null, 4], rows: [[4, "info", "A", 1, 5000]] },
                { tag: "a merge after a dismissal looks at the newest remaining entry",
                  steps: [["info", "A"], ["info", "B"], ["dismiss", 2], ["info", "A"]], returns: [1, 2, null, 1],
                  rows: [[1, "info", "A", 2, 5000]] }
            ]
        }

        function test_queue(data) {
            Toasts._nextId = 1
            for (let i = 0; i < data.steps.length; ++i) {
                const step = data.steps[i]
                const result = Toasts[step[0]].apply(Toasts, step.slice(1))
                compare(result === undefined ? null : result, data.returns[i], "step " + i + " " + JSON.stringify(step))
            }
            const expected = data.rows.map(r => ({ toastId: r[0], severity: r[1], message: r[2], repeats: r[3], timeout: r[4] }))
            compare(JSON.stringify(rows()), JSON.stringify(expected))
        }
    }
}
