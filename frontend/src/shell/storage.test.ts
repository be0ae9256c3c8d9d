import { beforeEach, describe, expect, it } from 'vitest'
import type { UpdateInfo } from '../api/updates'
import { dismissUpdate, loadSecondaryWidth, saveSecondaryWidth, updateToShow } from './storage'

const update = (latest: string, has_update = true): UpdateInfo => ({
  current: '1.1.0',
  latest,
  notes: '',
  pub_date: '',
  url: 'https://example.test/x',
  has_update,
})

beforeEach(() => {
  window.localStorage.clear()
  window.sessionStorage.clear()
})

describe('update strip', () => {
  it('hides a closed version for the rest of the session and shows a later one', () => {
    expect(updateToShow(update('1.2.0'))).not.toBeNull()
    dismissUpdate('1.2.0')
    expect(window.sessionStorage.getItem('psi_update_dismissed')).toBe('1.2.0')
    expect(updateToShow(update('1.2.0'))).toBeNull()
    expect(updateToShow(update('1.3.0'))?.latest).toBe('1.3.0')
  })

  it('shows nothing without an update', () => {
    expect(updateToShow(update('1.1.0', false))).toBeNull()
    expect(updateToShow(null)).toBeNull()
  })
})

describe('secondary panel width', () => {
  it.each([
    { stored: null, width: 200 },
    { stored: 'wide', width: 200 },
    { stored: '260', width: 260 },
    { stored: '90', width: 150 },
    { stored: '999', width: 420 },
  ])('stored $stored reads as $width', ({ stored, width }) => {
    if (stored !== null) window.localStorage.setItem('psi_secondary_w', stored)
    expect(loadSecondaryWidth()).toBe(width)
  })

  it('stores a dragged width within the bounds', () => {
    saveSecondaryWidth(512.4)
    expect(window.localStorage.getItem('psi_secondary_w')).toBe('420')
  })
})
