// ESLint for the interface: the recommended JavaScript, TypeScript and Vue
// rules; formatting is Prettier's (eslint-config-prettier switches off the
// rules that would disagree with it).
import js from '@eslint/js'
import { defineConfig } from 'eslint/config'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import globals from 'globals'
import tseslint from 'typescript-eslint'

export default defineConfig(
  { ignores: ['dist/**', 'node_modules/**', 'e2e/artifacts/**'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  vue.configs['flat/recommended'],
  {
    // A leading underscore marks a parameter kept for its position or type.
    rules: { '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }] },
  },
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    files: ['src/**/*.{ts,vue}'],
    languageOptions: { globals: globals.browser },
  },
  {
    // Pages, widgets and stores reach the back end only through the typed
    // functions of src/api, never through its raw callers (unit tests may
    // stand in for a whole api module).
    files: ['src/**/*.{ts,vue}'],
    ignores: ['src/api/**', 'src/**/*.test.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['**/api/bridge'],
              importNames: ['call'],
              message: 'Call a typed function of src/api instead of the raw bridge.',
            },
            {
              group: ['**/api/industry'],
              importNames: ['IndustryCallHelper'],
              message: 'Call a typed function of src/api instead of running a module action by name.',
            },
          ],
        },
      ],
    },
  },
  {
    // Dates, times, choices, check boxes, numbers and suggestion lists are the
    // component library's controls everywhere (el-date-picker, el-time-picker,
    // el-select, el-checkbox, el-input-number, el-autocomplete), never the
    // browser's own, which look and read differently. An el-input of type
    // number draws the browser's number box too.
    files: ['src/**/*.vue'],
    rules: {
      'vue/no-restricted-html-elements': [
        'error',
        { element: ['select'], message: 'Use el-select instead of a native select.' },
        { element: ['datalist'], message: 'Use el-autocomplete instead of a native suggestion list.' },
      ],
      'vue/no-restricted-static-attribute': [
        'error',
        {
          key: 'type',
          value: '/^(date|datetime-local|month|week|time|checkbox)$/',
          element: 'input',
          message: 'Use el-date-picker, el-time-picker or el-checkbox instead of a native input.',
        },
        {
          key: 'type',
          value: 'number',
          element: '/^(input|el-input|ElInput)$/',
          message: 'Use el-input-number instead of a native number input.',
        },
        {
          key: 'list',
          element: '/^(input|el-input|ElInput)$/',
          message: 'Use el-autocomplete instead of a native suggestion list.',
        },
      ],
      'vue/no-restricted-v-bind': [
        'error',
        {
          argument: 'type',
          element: 'input',
          message: 'Give a native input a fixed type (not a date, time or check box).',
        },
      ],
    },
  },
  {
    // Browser tests and build scripts run in node; the tests' page callbacks run in the page.
    files: ['e2e/**/*.mjs', 'scripts/**/*.mjs', '*.config.{js,ts}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  prettier,
)
