import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { authLogin, authMemberLogin, type AuthAnswer } from '../api/auth'
import LoginPanel from './LoginPanel.vue'

vi.mock('../api/auth')
vi.mock('../api/shell')
const loginMock = vi.mocked(authLogin)
const memberLoginMock = vi.mocked(authMemberLogin)

beforeEach(() => {
  vi.resetAllMocks()
})

function panel() {
  return mount(LoginPanel, { global: { plugins: [ElementPlus] } })
}

async function fill(wrapper: ReturnType<typeof panel>, testid: string, value: string) {
  await wrapper.get(`[data-testid="${testid}"]`).setValue(value)
}

const errorLine = (wrapper: ReturnType<typeof panel>) => wrapper.get('[data-testid="login-error"]').text()

describe('sign-in form', () => {
  it('checks before sending and clears the error line when the tab changes', async () => {
    const wrapper = panel()
    await wrapper.get('form').trigger('submit')
    expect(errorLine(wrapper)).toBe('请输入手机号或邮箱')
    expect(loginMock).not.toHaveBeenCalled()

    await wrapper.get('[data-testid="login-tab-register"]').trigger('click')
    expect(errorLine(wrapper)).toBe('')
    expect(wrapper.get('[data-testid="login-submit"]').text()).toBe('注 册')
  })

  it.each([
    ['a refusal with its message', async () => ({ success: false, message: '账号或密码错误' }), '账号或密码错误'],
    ['a refusal without one', async () => ({ success: false, message: '' }), '操作失败'],
    ['a thrown failure with a text', async () => Promise.reject(new Error('连接被拒绝')), '连接被拒绝'],
    ['a thrown failure without one', async () => Promise.reject(new Error('')), '网络错误'],
  ])('shows %s', async (_what, reply, expected) => {
    loginMock.mockImplementation(reply as () => Promise<AuthAnswer>)
    const wrapper = panel()
    await fill(wrapper, 'login-account', 'boss@shop.cn')
    await fill(wrapper, 'login-password', 'pw')
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(errorLine(wrapper)).toBe(expected)
    expect(wrapper.emitted('success')).toBeUndefined()
  })

  it('sends the member login untrimmed, spins meanwhile and emits the account', async () => {
    let finish: (value: AuthAnswer) => void = () => undefined
    memberLoginMock.mockImplementation(() => new Promise((resolve) => (finish = resolve)))
    const wrapper = panel()
    await wrapper.get('[data-testid="login-tab-member"]').trigger('click')
    await fill(wrapper, 'login-account', ' boss@shop.cn ')
    await fill(wrapper, 'login-username', 'clerk')
    await fill(wrapper, 'login-password', ' pw ')
    await wrapper.get('form').trigger('submit')
    await flushPromises()

    expect(memberLoginMock).toHaveBeenCalledWith(' boss@shop.cn ', 'clerk', ' pw ')
    const button = wrapper.get('[data-testid="login-submit"]')
    expect(button.classes()).toContain('is-loading')
    expect(button.attributes('disabled')).toBeDefined()

    const user = { id: 5, phone: '13800000000', email: '', nick_name: '老板' }
    finish({ success: true, message: '登录成功', user })
    await flushPromises()
    expect(wrapper.emitted('success')).toEqual([[user]])
    expect(button.classes()).not.toContain('is-loading')
  })
})
