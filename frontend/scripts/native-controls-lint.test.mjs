// The lint rule that keeps the browser's own controls out of the pages: each
// native control in a small page fails with the message naming the library's
// control to use instead; the library's controls pass.
//
//   node --test scripts/native-controls-lint.test.mjs
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { fileURLToPath } from 'node:url'
import { ESLint } from 'eslint'

const root = fileURLToPath(new URL('..', import.meta.url))
const eslint = new ESLint({ cwd: root })

/** The messages of the native-control rules on a page whose template is `markup`. */
async function nativeControlMessages(markup) {
  const page = `<script setup lang="ts">\nimport { ref } from 'vue'\nconst value = ref(0)\n</script>\n\n<template>\n  ${markup}\n</template>\n`
  const [result] = await eslint.lintText(page, { filePath: `${root}src/views/ProbePage.vue` })
  return result.messages.filter((m) => /no-restricted/.test(m.ruleId ?? '')).map((m) => m.message)
}

const refused = [
  ['a suggestion list', '<datalist id="units"><option value="个" /></datalist>', /el-autocomplete/],
  ['an input tied to a suggestion list', '<input v-model="value" list="units" />', /el-autocomplete/],
  ['an el-input tied to a suggestion list', '<el-input v-model="value" list="units" />', /el-autocomplete/],
  ['a native number input', '<input v-model.number="value" type="number" class="native" />', /el-input-number/],
  ['an el-input of type number', '<el-input v-model="value" type="number" />', /el-input-number/],
  ['a native date input', '<input v-model="value" type="date" />', /el-date-picker/],
  ['a native select', '<select v-model="value"><option :value="1">一</option></select>', /el-select/],
  ['a native check box', '<input v-model="value" type="checkbox" />', /el-checkbox/],
]

for (const [what, markup, message] of refused) {
  test(`the lint refuses ${what}`, async () => {
    const messages = await nativeControlMessages(markup)
    assert.equal(messages.length, 1, messages.join('\n'))
    assert.match(messages[0], message)
  })
}

test("the library's controls pass", async () => {
  const markup = [
    '<el-input-number v-model="value" :min="0" :precision="2" controls-position="right" />',
    '<el-autocomplete v-model="value" :fetch-suggestions="() => []" />',
    '<el-input v-model="value" />',
    '<input v-model="value" class="plain" />',
  ].join('\n  ')
  assert.deepEqual(await nativeControlMessages(markup), [])
})
