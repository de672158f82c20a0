.pragma library

// What decides which cards and rows an effect list shows: each effect's kind and its parameters'
// keys and types. Two lists with the same key differ only in values, which the rows show in place.
function layoutKey(effects) {
    if (!effects)
        return ""
    const parts = []
    for (let i = 0; i < effects.length; ++i) {
        const e = effects[i] || {}
        const params = e.params || []
        const keys = []
        for (let j = 0; j < params.length; ++j)
            keys.push(String(params[j].key) + (params[j].isBoolean === true ? "?" : ""))
        parts.push(String(e.id !== undefined ? e.id : e.kind) + "(" + keys.join(",") + ")")
    }
    return parts.join("|")
}
