# Joins the hard-wrapped lines of each paragraph of a plain text into one
# line, for viewers that wrap by themselves (Notepad, the installer's licence
# page), where lines broken at 78 columns read raggedly in a narrower box.
#
# A line is joined to the one before when this one goes on at the same
# indent as the text it continues, and that one is prose filled towards the
# margin (55 characters or more, or too full for this one's first word
# within the paragraph's widest line), or part of a list item. Headings (a line over a line of = or -),
# underlines, list items, lines in columns (two spaces inside, not after a
# full stop) and short lines (addresses, lists of names) stay as they are.
# Blank lines stay.
#
#   awk -f unwrap.awk TEXT

function indent(s) {
  match(s, /^[ \t]*/)
  return RLENGTH
}
function is_item(s) {
  return s ~ /^[ \t]*([-*+]|[0-9]+[.)]|\([0-9a-zA-Z]+\))[ \t]+[^ \t]/
}
# Where the words of a line begin: after a list item's marker.
function text_column(s) {
  if (match(s, /^[ \t]*([-*+]|[0-9]+[.)]|\([0-9a-zA-Z]+\))[ \t]+/)) return RLENGTH
  return indent(s)
}
function is_underline(s) { return s ~ /^[ \t]*(=+|-+)[ \t]*$/ }
function in_columns(s) { return s ~ /[^ \t.:;!?]  +[^ \t]/ }
function blank(s) { return s ~ /^[ \t]*$/ }
# Whether the line break before CUR was forced by the margin of a paragraph
# wrapped at WIDTH: its first word would not have fitted after PREV.
function forced(prev, cur, width) {
  match(cur, /[^ \t]+/)
  return width >= 60 && length(prev) + 1 + RLENGTH > width
}

{ sub(/\r$/, ""); line[NR] = $0 }

END {
  # The widest line of each paragraph: the margin it was wrapped at.
  for (i = 1; i <= NR; i = j) {
    widest = 0
    for (j = i; j <= NR && !blank(line[j]); j++) if (length(line[j]) > widest) widest = length(line[j])
    for (k = i; k < j; k++) width[k] = widest
    if (j == i) j++
  }
  out = ""
  column = -1
  for (i = 1; i <= NR; i++) {
    cur = line[i]
    prev = i > 1 ? line[i - 1] : ""
    heading = i < NR && is_underline(line[i + 1]) && !blank(cur)
    if (i > 1 && !blank(prev) && !blank(cur) && !is_underline(prev) && !is_underline(cur) &&
        !heading && !is_item(cur) && !in_columns(prev) && !in_columns(cur) &&
        (length(prev) >= 55 || item || forced(prev, cur, width[i])) && indent(cur) == column) {
      sub(/^[ \t]+/, "", cur)
      out = out " " cur
      continue
    }
    if (i > 1) print out
    out = cur
    column = (blank(cur) || heading || is_underline(cur)) ? -1 : text_column(cur)
    item = is_item(cur)
  }
  if (NR > 0) print out
}
