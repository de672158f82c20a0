.pragma library

// The arithmetic of scrolling views, free of items so that tests can table them.

// Pixels one notch of a mouse wheel (120 units of angle) scrolls a view.
const wheelNotch = 48

// The content position of a view after a wheel turn: a sideways turn moves it sideways and, for a
// view that only scrolls sideways, so does an upright one (down moves right). A touchpad's pixel
// delta is taken as it is; a mouse wheel's angle in notches. Held within the content.
function wheelContentX(contentX, contentWidth, viewWidth, angleX, angleY, pixelX, pixelY) {
    let step = 0
    if (pixelX || pixelY)
        step = Math.abs(pixelX) >= Math.abs(pixelY) ? pixelX : pixelY
    else
        step = (Math.abs(angleX) >= Math.abs(angleY) ? angleX : angleY) / 120 * wheelNotch
    return clampContent(contentX - step, contentWidth, viewWidth)
}

// A content position held between the start and the last position that fills the view.
function clampContent(position, contentSize, viewSize) {
    return Math.max(0, Math.min(Math.max(0, contentSize - viewSize), position))
}

// The content position that shows the span [start, start + size) whole with `margin` around it,
// moving as little as it can: an item already in view leaves the position as it is; one wider than
// the view shows its start.
function revealContent(position, viewSize, contentSize, start, size, margin) {
    let next = position
    if (start + size + margin > position + viewSize)
        next = start + size + margin - viewSize
    if (start - margin < next)
        next = start - margin
    return clampContent(next, contentSize, viewSize)
}
