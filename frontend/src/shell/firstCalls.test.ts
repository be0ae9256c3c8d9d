import { beforeEach, describe, expect, it, vi } from 'vitest'
import * as books from '../api/books'
import * as shell from '../api/shell'
import { answerNothing } from '../testing/mockApi'
import { dropFirstCalls, sendFirstCalls, takeBookList, takeStartupMode } from './firstCalls'

vi.mock('../api/books')
vi.mock('../api/shell')

const mainWindow = { is_pos_standalone: false, tenant_id: 0 }
const listed = { success: true, message: '', data: { tenants: [], current_account_id: 0 } }

beforeEach(() => {
  vi.resetAllMocks()
  answerNothing(books, shell)
})

describe('first calls', () => {
  it('sends both calls at once; each answer is taken once, later takers call again', async () => {
    vi.mocked(shell.getStartupMode).mockResolvedValue(mainWindow)
    vi.mocked(books.listTenants).mockResolvedValue(listed)
    sendFirstCalls()
    expect(shell.getStartupMode).toHaveBeenCalledTimes(1)
    expect(books.listTenants).toHaveBeenCalledTimes(1)

    expect(await takeStartupMode()).toEqual(mainWindow)
    expect(await takeBookList()).toEqual(listed)
    expect(shell.getStartupMode).toHaveBeenCalledTimes(1)
    expect(books.listTenants).toHaveBeenCalledTimes(1)

    await takeStartupMode()
    await takeBookList()
    expect(shell.getStartupMode).toHaveBeenCalledTimes(2)
    expect(books.listTenants).toHaveBeenCalledTimes(2)
  })

  it('drops the answers nobody took for the first screen', async () => {
    vi.mocked(books.listTenants).mockResolvedValue(listed)
    sendFirstCalls()
    await takeStartupMode()
    dropFirstCalls()
    await takeBookList()
    expect(books.listTenants).toHaveBeenCalledTimes(2)
  })

  it('keeps a failure for whoever takes the answer, reporting nothing before', async () => {
    const unhandled = vi.fn()
    process.on('unhandledRejection', unhandled)
    try {
      vi.mocked(shell.getStartupMode).mockRejectedValue(new Error('PsiGetStartupMode: Failed to fetch'))
      vi.mocked(books.listTenants).mockRejectedValue(new Error('PsiListTenants: Failed to fetch'))
      sendFirstCalls()
      await new Promise((resolve) => setTimeout(resolve, 0))
      expect(unhandled).not.toHaveBeenCalled()
      await expect(takeStartupMode()).rejects.toThrow('PsiGetStartupMode: Failed to fetch')
      await expect(takeBookList()).rejects.toThrow('PsiListTenants: Failed to fetch')
    } finally {
      process.off('unhandledRejection', unhandled)
    }
  })
})
